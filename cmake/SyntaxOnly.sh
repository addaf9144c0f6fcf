#!/bin/sh
# Compiler launcher of the include check: runs the compile it is given without producing code, then leaves an
# empty object behind, so that the build sees the file as checked until it or a header it includes changes.
object=
previous=
for argument in "$@"; do
    if [ "$previous" = -o ]; then
        object=$argument
    fi
    previous=$argument
done
"$@" -fsyntax-only || exit
: >"$object"
