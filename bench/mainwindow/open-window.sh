#!/bin/sh
# The open window's figures at each size the goals name, each size in a fresh process and home, beside the
# same start with an empty database (the first paint's goal is a ratio to it). CPU times are the steadier
# figures on a loaded machine: note `uptime` with them.
# Usage: bench/mainwindow/open-window.sh [build folder of the "bench" preset]   (default: build/bench)
#        SIZES="1000:0 1000:100000 1000:1000000 10000:0 10000:1000000" bench/mainwindow/open-window.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/bench"}
program="$build/bench/velmora_open_window_bench"
sizes=${SIZES:-"1000:0 1000:100000 1000:1000000 10000:0 10000:1000000"}
[ -x "$program" ] || { echo "build velmora_open_window_bench in $build first" >&2; exit 1; }
uptime
for size in $sizes; do
    jobs=${size%%:*}
    runs=${size#*:}
    # The starts measured for the first paint run in a process of their own: three applications started and
    # torn down one after another would leave their peaks in the memory figures of the one that stays open.
    first=$(mktemp)
    rest=$(mktemp)
    "$program" --jobs="$jobs" --runs="$runs" --benchmark_filter=FirstPaint --benchmark_format=json >"$first" 2>/dev/null
    "$program" --jobs="$jobs" --runs="$runs" --benchmark_filter='Minute|History|Dashboard' \
        --benchmark_format=json >"$rest" 2>/dev/null
    python3 - "$first" "$rest" "$jobs" "$runs" <<'PY'
import json, sys
benchmarks = []
for path in sys.argv[1:3]:
    text = open(path).read()
    benchmarks += json.loads(text[text.index('{'):])["benchmarks"]
jobs, runs = sys.argv[3], sys.argv[4]
for b in benchmarks:
    name = b["name"].split("/")[0].removeprefix("BM_")
    for key, value in b.items():
        if not isinstance(value, float) or key.endswith("_goal") or key in ("real_time", "cpu_time", "iterations"):
            continue
        if not (key.endswith("_ms") or key.endswith("_MiB") or key.endswith("_min")):
            continue
        goal = b.get(key + "_goal")
        beside = f"(goal <= {goal:g})" if goal is not None else ""
        print(f"{jobs:>6} jobs {runs:>8} runs  {name:<22} {key:<26} {value:10.2f} {beside}")
PY
    rm -f "$first" "$rest"
done
echo "first paint goal: at most 1.5x the same start with 0 runs (the 0-run rows above)"
uptime
