#!/bin/sh
# Next-run throughput of Velmora's cron parser and of the npm cron-parser package on the same schedules, per zone
# (default: Europe/Berlin and UTC), over the whole list and per expression, then the ratios (reference time over
# ours) with their geometric mean and lowest, beside the goals (each expression 100x, geometric mean 200x).
#
# Both sides are timed the same way: wall time per operation, each program pinned to the same single core, in
# alternating rounds (ours first in odd rounds, theirs first in even ones). Node's compiler and collector threads
# then share the core with its measuring thread instead of running for free on others, and a busy moment of the
# machine falls on both sides alike. Each side's figure per expression is the median of its rounds.
# Usage: bench/cron/run.sh [build folder of the "bench" preset]   (default: build/bench)
#        ZONES="Asia/Tokyo UTC" MIN_SECONDS=1 ROUNDS=5 CORE=3 bench/cron/run.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/bench"}
zones=${ZONES:-"Europe/Berlin UTC"}
min_seconds=${MIN_SECONDS:-0.3}
rounds=${ROUNDS:-3}
core=${CORE:-$(($(nproc) - 1))}

if [ ! -x "$build/bench/velmora_cron_bench" ]; then
    cmake --preset bench -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target velmora_cron_bench
fi
if [ ! -d "$here/node_modules/cron-parser" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --silent)
fi
if ! command -v taskset >/dev/null 2>&1; then
    echo "run.sh: taskset (util-linux) is needed to pin both sides to one core" >&2
    exit 1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
grep -v '^[[:space:]]*#' "$here/expressions.txt" | grep -v '^[[:space:]]*$' >"$out/list"

ours() {
    TZ=$1 taskset -c "$core" "$build/bench/velmora_cron_bench" --benchmark_min_time="$min_seconds" >"$2"
}
theirs() {
    TZ=$1 MIN_SECONDS=$min_seconds taskset -c "$core" node "$here/cron-parser-bench.mjs" >"$2"
}

echo "cron-parser $(node -p "require('$here/node_modules/cron-parser/package.json').version") on node $(node --version);" \
    "$rounds alternated rounds pinned to core $core; wall time per operation, median of the rounds"
for zone in $zones; do
    tag=$(echo "$zone" | tr '/' '_')
    round=1
    while [ "$round" -le "$rounds" ]; do
        if [ $((round % 2)) -eq 1 ]; then
            ours "$zone" "$out/ours.$tag.$round"
            theirs "$zone" "$out/theirs.$tag.$round"
        else
            theirs "$zone" "$out/theirs.$tag.$round"
            ours "$zone" "$out/ours.$tag.$round"
        fi
        round=$((round + 1))
    done
    echo
    echo "== $zone"
    # Lines of both programs: name, wall time, its unit, CPU time, its unit, ...
    cat "$out"/ours."$tag".* "$out"/theirs."$tag".* | awk -v listFile="$out/list" '
        function ns(value, unit) {
            return unit == "us" ? value * 1e3 : unit == "ms" ? value * 1e6 : unit == "s" ? value * 1e9 : value
        }
        function median(side, key,    n, i, j, t, v) {
            n = count[side, key]
            for (i = 1; i <= n; ++i) { v[i] = times[side, key, i] }
            for (i = 2; i <= n; ++i) { for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t } }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        BEGIN { n = 0; while ((getline line < listFile) > 0) { text[n++] = line } }
        $1 ~ /^(CronParser|cron-parser)\// {
            side = $1 ~ /^CronParser\// ? "ours" : "theirs"
            key = $1; sub(/^[^\/]*\//, "", key)
            times[side, key, ++count[side, key]] = ns($2, $3)
        }
        END {
            for (k = 0; k < 2; ++k) {
                mode = k == 0 ? "freshParseAndFirstNext" : "successiveNext"
                printf "whole list, %s: ours %.0f ns, cron-parser %.0f ns, %.0fx\n", mode, median("ours", mode),
                    median("theirs", mode), median("theirs", mode) / median("ours", mode)
            }
            printf "%-4s %9s %9s %7s   %9s %9s %7s  %s\n", "#", "fresh ns", "ref ns", "ratio", "next ns", "ref ns",
                "ratio", "expression"
            for (i = 0; i < n; ++i) {
                of = median("ours", "fresh/" i); tf = median("theirs", "fresh/" i)
                os = median("ours", "successive/" i); ts = median("theirs", "successive/" i)
                f = tf / of; s = ts / os
                logF += log(f); logS += log(s)
                if (f < minF || i == 0) { minF = f; minFi = i }
                if (s < minS || i == 0) { minS = s; minSi = i }
                printf "%-4d %9.1f %9.0f %6.0fx   %9.1f %9.0f %6.0fx  %s\n", i, of, tf, f, os, ts, s, text[i]
            }
            gF = exp(logF / n); gS = exp(logS / n)
            printf "geometric mean: fresh %.0fx, successive %.0fx (goal 200x)\n", gF, gS
            printf "lowest: fresh %.0fx (#%d), successive %.0fx (#%d) (goal 100x)\n", minF, minFi, minS, minSi
            met = gF >= 200 && gS >= 200 && minF >= 100 && minS >= 100
            printf "goals %s\n", met ? "met" : "NOT met"
        }'
done
