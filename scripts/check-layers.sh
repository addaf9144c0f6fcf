#!/bin/sh
# Fails when a source file includes a header from a layer it must not depend on:
#   core <- storage, platform <- services <- ui <- app, with ui/kit on core only and no view on storage.
# Linux implementations (platform/linux) are reached only from platform/linux itself and the composition
# root. Includes without a folder (generated headers) are not checked.
set -eu
src="${1:-$(dirname "$0")/../src}"
cd "$src"

allowed() {
    case "$1" in
        core/*) echo "core" ;;
        storage/*) echo "core storage" ;;
        platform/linux/*) echo "core platform platform/linux" ;;
        platform/*) echo "core platform" ;;
        services/*) echo "core storage platform services" ;;
        ui/kit/*) echo "core ui/kit" ;;
        ui/*) echo "core platform services ui" ;;
        app/*) echo "core storage platform platform/linux services ui app" ;;
        launchctl/*) echo "core launchctl" ;;
        *) echo "" ;;
    esac
}

# The layer an included path belongs to, in the words allowed() uses.
layer_of() {
    case "$1" in
        platform/linux/*) echo "platform/linux" ;;
        ui/kit/*) echo "ui/kit" ;;
        */*) echo "${1%%/*}" ;;
        *) echo "" ;;
    esac
}

permits() {
    # ui/kit headers belong to the ui layer for everything above the kit.
    for below in $1; do
        [ "$below" = "$2" ] && return 0
        [ "$below" = "ui" ] && [ "$2" = "ui/kit" ] && return 0
    done
    return 1
}

status=0
for file in $(find core storage platform services ui app launchctl -name '*.h' -o -name '*.cpp' | sort); do
    rules=$(allowed "$file")
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        layer=$(layer_of "$included")
        [ -z "$layer" ] && continue
        if ! permits "$rules" "$layer"; then
            echo "$file: includes $included, but $layer is not among its layers ($rules)"
            status=1
        fi
    done
done
[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
