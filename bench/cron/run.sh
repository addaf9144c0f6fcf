#!/bin/sh
# Next-run throughput of Velmora's cron parser and of the npm cron-parser package on the same schedules, in
# Europe/Berlin. Usage: bench/cron/run.sh [build folder of the "bench" preset]   (default: build/bench)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/bench"}

if [ ! -x "$build/bench/velmora_cron_bench" ]; then
    cmake --preset bench -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target velmora_cron_bench
fi
if [ ! -d "$here/node_modules/cron-parser" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --silent)
fi

echo "== Velmora CronParser (C++)"
TZ=Europe/Berlin "$build/bench/velmora_cron_bench" --benchmark_min_time=1
echo
echo "== cron-parser $(node -p "require('$here/node_modules/cron-parser/package.json').version") (node $(node --version))"
TZ=Europe/Berlin node "$here/cron-parser-bench.mjs"
