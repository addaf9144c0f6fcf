#!/bin/sh
# Next-run throughput of Velmora's cron parser and of the npm cron-parser package on the same schedules, per zone
# (default: Europe/Berlin and UTC), over the whole list and per expression, then the ratios (reference CPU time
# over ours) with their geometric mean.
# Usage: bench/cron/run.sh [build folder of the "bench" preset]   (default: build/bench)
#        ZONES="Asia/Tokyo UTC" MIN_SECONDS=1 bench/cron/run.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/bench"}
zones=${ZONES:-"Europe/Berlin UTC"}
min_seconds=${MIN_SECONDS:-0.3}

if [ ! -x "$build/bench/velmora_cron_bench" ]; then
    cmake --preset bench -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target velmora_cron_bench
fi
if [ ! -d "$here/node_modules/cron-parser" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --silent)
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for zone in $zones; do
    echo "== $zone: Velmora CronParser (C++)"
    TZ=$zone "$build/bench/velmora_cron_bench" --benchmark_min_time="$min_seconds" | tee "$out/ours"
    echo
    echo "== $zone: cron-parser $(node -p "require('$here/node_modules/cron-parser/package.json').version") (node $(node --version))"
    TZ=$zone MIN_SECONDS=$min_seconds node "$here/cron-parser-bench.mjs" | tee "$out/theirs"
    echo
    echo "== $zone: ratio (cron-parser CPU time / ours)"
    grep -v '^[[:space:]]*#' "$here/expressions.txt" | grep -v '^[[:space:]]*$' >"$out/list"
    awk -v listFile="$out/list" '
        BEGIN { n = 0; while ((getline line < listFile) > 0) { text[n++] = line } }
        FNR == NR && $1 ~ /^CronParser\// { sub(/^CronParser\//, "", $1); ours[$1] = $4; next }
        $1 ~ /^cron-parser\// { sub(/^cron-parser\//, "", $1); theirs[$1] = $4 }
        END {
            printf "whole list: fresh %.0fx, successive %.0fx\n",
                theirs["freshParseAndFirstNext"] / ours["freshParseAndFirstNext"],
                theirs["successiveNext"] / ours["successiveNext"]
            printf "%-4s %10s %10s  %s\n", "#", "fresh", "successive", "expression"
            for (i = 0; i < n; ++i) {
                f = theirs["fresh/" i] / ours["fresh/" i]; s = theirs["successive/" i] / ours["successive/" i]
                logF += log(f); logS += log(s)
                if (f < minF || i == 0) { minF = f }
                if (s < minS || i == 0) { minS = s }
                printf "%-4d %9.0fx %9.0fx  %s\n", i, f, s, text[i]
            }
            printf "geometric mean: fresh %.0fx, successive %.0fx; lowest: fresh %.0fx, successive %.0fx\n",
                exp(logF / n), exp(logS / n), minF, minS
        }' "$out/ours" "$out/theirs"
    echo
done
