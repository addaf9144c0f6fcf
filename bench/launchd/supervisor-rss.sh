#!/usr/bin/env bash
# Memory of one idle launchctl supervisor, without building the benchmark programs:
#   bench/launchd/supervisor-rss.sh build/bench/src/app/launchctl
# Loads a sleeping job in a private home, runtime and state folder, lets the supervisor settle, prints its
# /proc figures (VmRSS counts libc's shared pages too; Pss and Private_* are its own share), boots it out.
set -eu
launchctl=$(realpath "${1:?usage: $0 <launchctl program>}")
home=$(mktemp -d /tmp/velmora-rss.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_STATE_HOME=$home/state
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat > "$home/idle.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Label</key><string>bench.idle</string><key>ProgramArguments</key>
<array><string>/bin/sleep</string><string>3600</string></array><key>RunAtLoad</key><true/></dict></plist>
PLIST
domain=gui/$(id -u)
"$launchctl" bootstrap "$domain" "$home/idle.plist"
sleep 1
record=$XDG_RUNTIME_DIR/velmora-launchd/jobs/bench.idle.json
pid=$(grep -o '"supervisor":[0-9]*' "$record" | cut -d: -f2)
job=$(grep -o '"pid":[0-9]*' "$record" | cut -d: -f2)
# The supervisor's other child is its guard, forked from it: most of its pages are the supervisor's.
guard=$(ps --ppid "$pid" -o pid= | tr -d ' ' | grep -vx "$job" || true)
for process in "supervisor $pid" "guard $guard"; do
    set -- $process
    [ -n "${2:-}" ] || continue
    echo "$1 $2 of $launchctl"
    grep -E '^(VmRSS|RssAnon|RssFile):' "/proc/$2/status"
    grep -E '^(Pss|Shared_Clean|Private_Clean|Private_Dirty):' "/proc/$2/smaps_rollup"
done
"$launchctl" bootout "$domain/bench.idle"
while "$launchctl" print "$domain/bench.idle" >/dev/null 2>&1; do sleep 0.05; done
