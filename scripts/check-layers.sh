#!/bin/sh
# Fails when a source file includes a header from a layer it must not depend on:
#   core <- storage, platform <- services <- ui <- app, with ui/kit on core only and no view on storage.
# Linux implementations (platform/linux) are reached only from platform/linux itself and the composition
# root. Includes without a folder (generated headers) are not checked.
# One awk pass over every file: a process per file and include made this take minutes on a busy machine.
set -eu
src="${1:-$(dirname "$0")/../src}"
cd "$src"

find core storage platform services ui app launchctl \( -name '*.h' -o -name '*.cpp' \) | sort | xargs awk '
# The layers a file may include from, in the words layer_of() uses.
function allowed(file) {
    if (file ~ /^core\//) return "core"
    if (file ~ /^storage\//) return "core storage"
    if (file ~ /^platform\/linux\//) return "core platform platform/linux"
    if (file ~ /^platform\//) return "core platform"
    if (file ~ /^services\//) return "core storage platform services"
    if (file ~ /^ui\/kit\//) return "core ui/kit"
    if (file ~ /^ui\//) return "core platform services ui"
    if (file ~ /^app\//) return "core storage platform platform/linux services ui app"
    if (file ~ /^launchctl\//) return "core launchctl"
    return ""
}
function layer_of(path) {
    if (path ~ /^platform\/linux\//) return "platform/linux"
    if (path ~ /^ui\/kit\//) return "ui/kit"
    if (path ~ /\//) return substr(path, 1, index(path, "/") - 1)
    return ""
}
# ui/kit headers belong to the ui layer for everything above the kit.
function permits(rules, layer,    n, i, below) {
    n = split(rules, below, " ")
    for (i = 1; i <= n; i++)
        if (below[i] == layer || (below[i] == "ui" && layer == "ui/kit")) return 1
    return 0
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    included = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", included)
    if (index(included, "\"") == 0) next
    included = substr(included, 1, index(included, "\"") - 1)
    layer = layer_of(included)
    if (layer == "") next
    rules = allowed(FILENAME)
    if (!permits(rules, layer)) {
        printf "%s: includes %s, but %s is not among its layers (%s)\n", FILENAME, included, layer, rules
        failed = 1
    }
}
END {
    if (failed) exit 1
    print "layers: every include points down"
}'
