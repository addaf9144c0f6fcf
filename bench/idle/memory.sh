#!/bin/sh
# Resident memory of the application on a real X display with a tray host, SETTLE seconds after its main window
# was closed, with 1,000 jobs and 100,000 runs (RUNS, JOBS). Starts Xvfb on display :$D (default 66), openbox and
# trayer, seeds a fresh home with sqlite3, starts the application (it opens its window), closes the window through
# the window manager (Alt+F4) and reads /proc: VmRSS and its anonymous, file and shared-memory parts, and PSS.
# Usage: bench/idle/memory.sh [build folder of the "bench" preset]   (default: build/bench)
#        D=66 JOBS=1000 RUNS=100000 SETTLE=60 bench/idle/memory.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build/bench"}
app="$build/src/app/velmora"
display=${D:-66}
jobs=${JOBS:-1000}
runs=${RUNS:-100000}
settle=${SETTLE:-60}

home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run" DISPLAY=":$display"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
Xvfb ":$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
trayer --edge top --align right --widthtype request --height 22 --SetDockType true >/dev/null 2>&1 &
tray=$!
sleep 1
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    kill "$tray" "$wm" "$xvfb" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

db="$XDG_DATA_HOME/Velmora/velmora.db"
timeout 8 "$app" >/dev/null 2>&1 || true
sqlite3 "$db" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $jobs)
INSERT INTO jobs (id, name, schedule, command, isActive, executionPermission, createdAt, updatedAt)
SELECT printf('JOB-%05d', i), printf('ジョブ %d', i), '0 3 * * *', 'true', 1, 'unrestricted',
       strftime('%Y-%m-%d %H:%M:%f', 'now', '-60 days'), strftime('%Y-%m-%d %H:%M:%f', 'now', '-60 days')
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $runs - 1)
INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger)
SELECT printf('RUN-%08d', i), printf('JOB-%05d', 1 + i % $jobs),
       strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', 60 + (i * 2419200) / $runs)),
       strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', 59 + (i * 2419200) / $runs)),
       i % 7 = 0, 'ok', '', 'scheduled'
FROM n;
COMMIT;
SQL

"$app" >"$home/app.log" 2>&1 &
pid=$!
window=
for _ in $(seq 1 30); do
    sleep 1
    window=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "the main window did not appear" >&2; exit 1; }
sleep 5
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
sleep 2
if xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1; then
    echo "the main window is still open" >&2
    exit 1
fi
sleep "$settle"
awk '/^(VmRSS|RssAnon|RssFile|RssShmem):/ { printf "%-10s %7.1f MiB\n", $1, $2 / 1024 }' "/proc/$pid/status"
awk '/^Pss:/ { printf "%-10s %7.1f MiB\n", $1, $2 / 1024 }' "/proc/$pid/smaps_rollup"
