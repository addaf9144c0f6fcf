#!/bin/sh
# The application left alone with its window open, as a user leaves it: real minutes with only its own timers,
# the scheduler's runs and the history refreshes at work. Each case runs REPEAT times, each time in a process
# of its own (the peak memory is the process's), and the table at the end holds the medians beside the goals.
# The X cases run on Xvfb with openbox (and trayer as the tray when TRAY=1), under a session bus of their own.
#
#   x-overview        1,000 jobs, 1,000,000 runs, on X, on the overview (the pane the window opens on)
#   x-alljobs         the same home on X, on the all-jobs list (chosen as soon as the window exists)
#   x-overview-alljobs  the same, the list chosen once the overview has shown the start's history
#   x-closed          the same home on X, the window closed once the start's history read has landed
#   x-empty-overview  an empty database on X, on the overview: what the window costs without data
#   x-empty-alljobs   an empty database on X, on the all-jobs list
#   minute-overview   50 jobs of which one (`true`) runs every minute, 300,000 runs, offscreen, on the overview
#
# The machine's load is printed with each run: CPU seconds hold up better than wall time on a loaded machine,
# but not entirely.
# Usage: bench/mainwindow/idle-window.sh [build folder of the "bench" preset]   (default: build/bench)
#        REPEAT=3 MINUTES=1 SETTLE=20 D=93 TRAY=0 CASES="x-overview minute-overview" bench/mainwindow/idle-window.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-"$root/build/bench"}" && pwd)
program="$build/bench/velmora_open_window_bench"
[ -x "$program" ] || { echo "build velmora_open_window_bench in $build first" >&2; exit 1; }

# A desktop session has a bus; the application's change signal and notifications go over it.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${VELMORA_IDLE_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    VELMORA_IDLE_BUS=1 exec dbus-run-session -- "$0" "$build"
fi

repeat=${REPEAT:-3}
minutes=${MINUTES:-1}
settle=${SETTLE:-20}
display=${D:-93}
cases=${CASES:-"x-overview x-alljobs x-overview-alljobs x-closed x-empty-overview x-empty-alljobs minute-overview"}

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb=
wm=
tray=
cleanup() {
    for pid in $tray $wm $xvfb; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

case " $cases " in
*" x-"*)
    for tool in Xvfb openbox xdpyinfo; do
        command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb openbox x11-utils)" >&2; exit 1; }
    done
    Xvfb ":$display" -screen 0 1440x960x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 1 50); do
        DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.2
    done
    DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on :$display" >&2; exit 1; }
    DISPLAY=":$display" openbox >"$work/openbox.log" 2>&1 &
    wm=$!
    if [ "${TRAY:-0}" = 1 ]; then
        DISPLAY=":$display" trayer --edge bottom --align right --widthtype pixel --width 120 >"$work/trayer.log" 2>&1 &
        tray=$!
    fi
    sleep 1
    ;;
esac

# Seeds a home once: its folder, then jobs, runs and the jobs due every minute.
seed() {
    folder="$work/$1"
    if [ ! -d "$folder/db" ]; then
        mkdir -p "$folder/db"
        "$program" --populate "$folder/db" --jobs="$2" --runs="$3" --every-minute="$4" >/dev/null
    fi
}

load() {
    sed 's/.*load average: //' /proc/loadavg 2>/dev/null | cut -d' ' -f1-3 | tr ' ' ','
}

results="$work/results.tsv"
: >"$results"
# The commit the build folder was configured from, which need not be this script's.
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)
echo "$(date -u '+%Y-%m-%d %H:%M UTC')  $(nproc) cores  $build  $(git -C "${source:-$root}" describe --always --dirty --abbrev=7 2>/dev/null || echo '?')"
uptime
for round in $(seq 1 "$repeat"); do
    for name in $cases; do
        case $name in
        x-overview)       home=big;    jobs=1000; runs=1000000; every=0; platform=xcb;       filter=BM_IdleOverview ;;
        x-alljobs)        home=big;    jobs=1000; runs=1000000; every=0; platform=xcb;       filter=BM_IdleAllJobs ;;
        x-overview-alljobs) home=big;  jobs=1000; runs=1000000; every=0; platform=xcb;       filter=BM_IdleAllJobsAfterOverview ;;
        x-closed)         home=big;    jobs=1000; runs=1000000; every=0; platform=xcb;       filter=BM_IdleClosed ;;
        x-empty-overview) home=empty;  jobs=0;    runs=0;       every=0; platform=xcb;       filter=BM_IdleOverview ;;
        x-empty-alljobs)  home=empty;  jobs=0;    runs=0;       every=0; platform=xcb;       filter=BM_IdleAllJobs ;;
        minute-overview)  home=minute; jobs=50;   runs=300000;  every=1; platform=offscreen; filter=BM_IdleOverview ;;
        *) echo "unknown case $name" >&2; exit 1 ;;
        esac
        seed "$home" "$jobs" "$runs" "$every"
        before=$(load)
        out="$work/$name-$round.json"
        if [ "$platform" = xcb ]; then
            DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$program" --home="$work/$home" --jobs="$jobs" --runs="$runs" \
                --every-minute="$every" --minutes="$minutes" --settle="$settle" --benchmark_filter="^$filter(/.*)?\$" \
                --benchmark_format=json >"$out" 2>"$work/$name-$round.log" || true
        else
            env -u DISPLAY QT_QPA_PLATFORM=offscreen "$program" --home="$work/$home" --jobs="$jobs" --runs="$runs" \
                --every-minute="$every" --minutes="$minutes" --settle="$settle" --benchmark_filter="^$filter(/.*)?\$" \
                --benchmark_format=json >"$out" 2>"$work/$name-$round.log" || true
        fi
        python3 - "$out" "$name" "$round" "$before" "$(load)" "$results" "$work/$name-$round.log" <<'PY' || echo "run $round  $name failed"
import json, sys
path, name, round_, before, after, results, log = sys.argv[1:8]
text = open(path).read()
try:
    bench = json.loads(text[text.index('{'):])["benchmarks"][0]
except (ValueError, IndexError, KeyError):
    sys.stderr.write(f"{name}: no result; its output:\n{text[-2000:]}\n{open(log).read()[-2000:]}\n")
    sys.exit(1)
if bench.get("error_occurred"):
    sys.stderr.write(f"{name}: {bench.get('error_message')}\n")
    sys.exit(1)
def beside(key):
    goal = bench.get(key + "_goal")
    return f" (goal <= {goal:g})" if goal is not None else ""
print(f"run {round_}  {name:<18} cpu {bench['cpu_s_per_min']:5.2f} s/min{beside('cpu_s_per_min'):<15}"
      f" rss {bench['rss_MiB']:6.1f} MiB  peak {bench['peak_rss_MiB']:6.1f} MiB{beside('peak_rss_MiB'):<14}"
      f" history changes {bench['history_changes_per_min']:4.1f}/min over {bench['measured_min']:.2f} min"
      f"  load {before} -> {after}")
with open(results, "a") as out:
    for key in ("cpu_s_per_min", "rss_MiB", "peak_rss_MiB"):
        goal = bench.get(key + "_goal", "")
        out.write(f"{name}\t{key}\t{bench[key]}\t{goal}\n")
PY
    done
done
uptime
python3 - "$results" "$repeat" <<'PY'
import statistics, sys
rows = {}
order = []
for line in open(sys.argv[1]):
    name, key, value, goal = line.rstrip("\n").split("\t")
    if (name, key) not in rows:
        order.append((name, key))
        rows[(name, key)] = ([], goal)
    rows[(name, key)][0].append(float(value))
units = {"cpu_s_per_min": "s CPU/min", "rss_MiB": "MiB resident", "peak_rss_MiB": "MiB peak"}
print(f"\nmedians of {sys.argv[2]} runs")
print(f"{'case':<18} {'figure':<13} {'median':>8}  {'goal':<9} {'runs'}")
for name, key in order:
    values, goal = rows[(name, key)]
    median = statistics.median(values)
    verdict = ""
    if goal:
        verdict = f"<= {float(goal):g}" + ("  met" if median <= float(goal) else "  MISSED")
    spread = " ".join(f"{v:.2f}" for v in values)
    print(f"{name:<18} {units[key]:<13} {median:8.2f}  {verdict:<15} [{spread}]")
PY
