#!/bin/sh
# Screenshots of the main window over a large home: JOBS jobs and RUNS runs seeded as the open-window
# benchmark seeds them, the application started on Xvfb with openbox, in light and dark, on the overview
# and on the all-jobs list. PNGs go to OUT (default: the build folder's screenshots/).
# Usage: bench/mainwindow/screenshot.sh [build folder of the "bench" preset]   (default: build/bench)
#        D=67 JOBS=1000 RUNS=1000000 WAIT=25 bench/mainwindow/screenshot.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/bench"}
app="$build/src/app/velmora"
seeder="$build/bench/velmora_open_window_bench"
display=${D:-67}
jobs=${JOBS:-1000}
runs=${RUNS:-1000000}
wait=${WAIT:-25}
out=${OUT:-"$build/screenshots"}
mkdir -p "$out"

home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run" DISPLAY=":$display"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
Xvfb ":$display" -screen 0 1440x960x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    kill "$wm" "$xvfb" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

mkdir -p "$XDG_DATA_HOME/Velmora" && chmod 700 "$XDG_DATA_HOME/Velmora"
"$seeder" --populate "$XDG_DATA_HOME/Velmora" --jobs="$jobs" --runs="$runs"
for mode in light dark; do
    VELMORA_APPEARANCE=$mode "$app" >"$home/app-$mode.log" 2>&1 &
    pid=$!
    window=
    for _ in $(seq 1 60); do
        sleep 1
        window=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
    done
    [ -n "$window" ] || { echo "the main window did not appear" >&2; exit 1; }
    xdotool windowsize "$window" 1400 900 windowmove "$window" 20 20
    sleep "$wait"
    import -window root "$out/overview-$mode.png"
    # The sidebar's second destination: all jobs.
    xdotool mousemove --window "$window" 110 185 click 1
    sleep 3
    import -window root "$out/jobs-$mode.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
done
echo "$out"
