#!/bin/sh
# CPU time the application itself spends per minute while it sits idle with one every-minute job, at several
# history sizes. Each size gets a fresh home: the application creates its database, then 20 jobs (one active,
# "* * * * *" running "true") and the runs are added with sqlite3, spread evenly over the last 28 days so half of
# them fall inside the tray's 14-day window. The application is started, left WARMUP seconds to settle, then its
# own user+system time (from /proc, the finished job shells not included) is read across MINUTES minutes.
# Runs on $DISPLAY when it is set (start a tray host there for the real thing), otherwise offscreen.
# WINDOW=closed (needs $DISPLAY, a window manager and xdotool) closes the main window before measuring, so
# the figure is the application in the tray; the default leaves it open, and an open window refreshes its run
# history every 30 seconds.
# Usage: bench/idle/run.sh [build folder of the "bench" preset]   (default: build/bench)
#        RUNS="10000 100000 1000000" MINUTES=2 WARMUP=20 WINDOW=open|closed bench/idle/run.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/bench"}
app="$build/src/app/velmora"
sizes=${RUNS:-"10000 100000 1000000"}
minutes=${MINUTES:-2}
warmup=${WARMUP:-20}
window=${WINDOW:-open}
ticks=$(getconf CLK_TCK)

if [ ! -x "$app" ]; then
    cmake --preset bench -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target velmora
fi
if [ -z "${DISPLAY:-}" ]; then
    [ "$window" = open ] || { echo "WINDOW=$window needs an X display" >&2; exit 1; }
    export QT_QPA_PLATFORM=offscreen
fi

close_main_window() {
    shown=
    for _ in $(seq 1 30); do
        shown=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1) || true
        [ -n "$shown" ] && break
        sleep 1
    done
    [ -n "$shown" ] || { echo "the main window did not appear" >&2; return 1; }
    xdotool windowactivate --sync "$shown" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    sleep 2
    if xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1; then
        echo "the main window is still open" >&2
        return 1
    fi
}

cpu_ticks() {
    # utime and stime, fields 14 and 15; the name in field 2 has no blanks here.
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

printf '%-9s %12s %12s %10s   (window %s)\n' runs "cpu s/min" "job runs" "rss MiB" "$window"
for runs in $sizes; do
    home=$(mktemp -d)
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    db="$XDG_DATA_HOME/Velmora/velmora.db"
    timeout 8 "$app" >/dev/null 2>&1 || true
    [ -f "$db" ] || { echo "the application made no database in $home" >&2; exit 1; }
    sqlite3 "$db" <<SQL
PRAGMA journal_mode=WAL;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO jobs (id, name, schedule, command, isActive, executionPermission, createdAt, updatedAt)
SELECT printf('JOB-%02d', i), printf('job %d', i), CASE i WHEN 1 THEN '* * * * *' ELSE '0 3 * * *' END, 'true',
       CASE i WHEN 1 THEN 1 ELSE 0 END, 'unrestricted',
       strftime('%Y-%m-%d %H:%M:%f', 'now', '-60 days'), strftime('%Y-%m-%d %H:%M:%f', 'now', '-60 days')
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $runs - 1)
INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger)
SELECT printf('RUN-%08d', i), printf('JOB-%02d', 1 + i % 20),
       strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', 60 + (i * 2419200) / $runs)),
       strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', 59 + (i * 2419200) / $runs)),
       i % 7 = 0, 'ok', '', 'scheduled'
FROM n;
COMMIT;
SQL
    "$app" >"$home/app.log" 2>&1 &
    pid=$!
    [ "$window" = open ] || close_main_window || { kill "$pid"; exit 1; }
    sleep "$warmup"
    before=$(cpu_ticks "$pid")
    sleep $((minutes * 60))
    after=$(cpu_ticks "$pid")
    rss=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
    ran=$(sqlite3 "$db" "SELECT COUNT(*) FROM execution_logs WHERE id NOT LIKE 'RUN-%'")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v runs="$runs" -v b="$before" -v a="$after" -v t="$ticks" -v m="$minutes" -v ran="$ran" -v rss="$rss" \
        'BEGIN { printf "%-9d %12.3f %12d %10s\n", runs, (a - b) / t / m, ran, rss }'
    rm -rf "$home"
done
