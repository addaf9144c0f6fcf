#!/bin/sh
# The shipped program itself left alone on Xvfb with openbox, beside the idle benchmarks (idle-window.sh),
# which build the same application inside the benchmark program: JOBS jobs and RUNS runs seeded as the
# open-window benchmark seeds them, the window on PANE (overview, the pane it opens on, or alljobs, clicked
# in the sidebar), SETTLE seconds for the start's reads, then MINUTES real minutes. Prints the process's CPU
# seconds per minute (from /proc, children not included) and its resident and peak memory, beside the goals.
# Usage: bench/mainwindow/idle-app.sh [build folder of the "bench" preset]   (default: build/bench)
#        PANE=alljobs JOBS=1000 RUNS=1000000 MINUTES=1 SETTLE=20 D=94 bench/mainwindow/idle-app.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-"$root/build/bench"}" && pwd)
app="$build/src/app/velmora"
seeder="$build/bench/velmora_open_window_bench"
[ -x "$app" ] && [ -x "$seeder" ] || { echo "build velmora and velmora_open_window_bench in $build first" >&2; exit 1; }
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${VELMORA_IDLE_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    VELMORA_IDLE_BUS=1 exec dbus-run-session -- "$0" "$build"
fi
pane=${PANE:-overview}
jobs=${JOBS:-1000}
runs=${RUNS:-1000000}
minutes=${MINUTES:-1}
settle=${SETTLE:-20}
display=${D:-94}

home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run" DISPLAY=":$display"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb=
wm=
pid=
cleanup() {
    for p in $pid $wm $xvfb; do
        kill "$p" 2>/dev/null || true
    done
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$XDG_DATA_HOME/Velmora" && chmod 700 "$XDG_DATA_HOME/Velmora"
"$seeder" --populate "$XDG_DATA_HOME/Velmora" --jobs="$jobs" --runs="$runs" >/dev/null
Xvfb ":$display" -screen 0 1440x960x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.2
done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

before=$(uptime)
"$app" >"$home/app.log" 2>&1 &
pid=$!
window=
for _ in $(seq 1 60); do
    sleep 1
    window=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "the main window did not appear" >&2; cat "$home/app.log" >&2; exit 1; }
if [ "$pane" = alljobs ]; then
    # Where screenshot.sh clicks the sidebar's second destination.
    xdotool windowsize "$window" 1400 900 windowmove "$window" 20 20
    sleep 1
    xdotool mousemove --window "$window" 110 185 click 1
fi
sleep "$settle"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
start=$(ticks)
sleep $((minutes * 60))
end=$(ticks)
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
echo "load before: $before"
awk -v s="$start" -v e="$end" -v hz="$(getconf CLK_TCK)" -v m="$minutes" -v r="$rss" -v p="$peak" \
    -v what="$jobs jobs, $runs runs, $pane" 'BEGIN {
    printf "%s: cpu %.2f s/min (goal <= 0.5)  rss %.1f MiB  peak %.1f MiB (goal <= 150)\n",
        what, (e - s) / hz / m, r / 1024, p / 1024 }'
echo "load after:  $(uptime)"
