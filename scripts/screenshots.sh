#!/usr/bin/env bash
# Takes the screenshot set of every screen on a real X server (Xvfb, openbox, trayer) from a seeded
# temporary home: 12 jobs of every kind with Japanese and very long names, ~420 runs, three Codex
# automations and one imported LaunchAgent. Light and dark, at 1024x620 and 1600x1000.
#
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR holds src/app/velmora (default build/dev); the PNGs go to OUT_DIR (default
# BUILD_DIR/screenshots). Needs Xvfb, openbox, trayer, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
out=${2:-$build/screenshots}
app=$(realpath "$build/src/app/velmora")
[[ -x $app ]] || { echo "no velmora in $build (build the velmora target first)" >&2; exit 1; }
for tool in Xvfb openbox trayer xdotool import python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
mkdir -p "$out"
out=$(realpath "$out")

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# One display per size; the app runs once per appearance on it.
display=:$((90 + RANDOM % 100))

wait_for() { # command... : retries for up to 15 s
    for _ in $(seq 150); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

main_window() { xdotool search --onlyvisible --name '^Velmora$' | head -n1; }

shot() { # name
    sleep "${SETTLE:-1.2}"
    import -window root "$out/$prefix-$1.png"
    echo "  $prefix-$1.png"
}

key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }

click() { # x y in the window $target (default: the main window): fractions of its size when between -1 and 1,
           # pixels from the left/top when larger, from the right/bottom when negative
    local window=${target:-$win} geometry
    geometry=$(xdotool getwindowgeometry --shell "$window")
    local -i wx wy ww wh
    wx=$(sed -n 's/^X=//p' <<<"$geometry"); wy=$(sed -n 's/^Y=//p' <<<"$geometry")
    ww=$(sed -n 's/^WIDTH=//p' <<<"$geometry"); wh=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    local x y
    x=$(python3 -c "v=float('$1'); print(int($wx + (v*$ww if -1 < v < 1 else (v if v >= 0 else $ww + v))))")
    y=$(python3 -c "v=float('$2'); print(int($wy + (v*$wh if -1 < v < 1 else (v if v >= 0 else $wh + v))))")
    xdotool mousemove "$x" "$y" click 1
    sleep 0.6
}

run_session() { # width height appearance
    local width=$1 height=$2 appearance=$3
    prefix="${width}x${height}-${appearance}"
    echo "$prefix"
    local home
    home=$(mktemp -d /tmp/velmora-shots.XXXXXX)
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
    export XDG_RUNTIME_DIR=$home/.run CODEX_HOME=$home/.codex VELMORA_APPEARANCE=$appearance
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    unset VELMORA_DB_DIR

    # First start creates the database; it is filled while the app is down.
    "$app" >"$home/first.log" 2>&1 &
    local first=$!
    wait_for test -s "$XDG_DATA_HOME/Velmora/velmora.db"
    sleep 2
    kill "$first"; wait "$first" 2>/dev/null || true
    python3 scripts/screenshots/seed.py "$home" "$XDG_DATA_HOME/Velmora/velmora.db"

    "$app" >"$home/app.log" 2>&1 &
    local app_pid=$!
    pids+=("$app_pid")
    wait_for main_window
    win=$(main_window)
    # The panel with the tray takes the bottom 30 pixels; openbox adds a title bar.
    xdotool windowmove "$win" 0 0 windowsize "$win" "$width" $((height - 60))
    sleep 2
    shot 01-dashboard

    # Sidebar destinations, top to bottom below the dashboard.
    click 110 150; shot 02-all-items
    key Down; key Down; key Return; shot 03-job-detail
    target=$(xdotool getactivewindow) click 0.5 570; shot 04-run-log   # the newest run in the history card
    key Escape; key Escape
    click 110 338; shot 05-automations
    key Down; key Return; shot 06-automation-inspector
    key Escape
    key ctrl+2; shot 07-services
    click 0.5 195; shot 08-service-inspector      # the first row
    key Escape
    key ctrl+shift+n; shot 09-service-form
    key Escape
    key ctrl+n; shot 10-job-editor
    key Escape
    # The other sections: the settings tests render each of them (build/ui-renders/settings-*.png); clicks
    # from xdotool do not reach the sheet's rail here.
    key ctrl+comma; shot 12-settings-general
    key Escape; key Escape
    # The tray: trayer sits at the bottom right with the icon at its right end; a click opens the popover.
    xdotool mousemove $((width - 12)) $((height - 15)) click 1
    sleep 1
    shot 16-tray-popover
    key Escape

    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    rm -rf "$home"
}

for size in 1024x620 1600x1000; do
    width=${size%x*}; height=${size#*x}
    Xvfb "$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    wait_for xdpyinfo
    openbox >/dev/null 2>&1 &
    pids+=($!)
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 30 --transparent false \
        --SetDockType true --SetPartialStrut true >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    for appearance in light dark; do
        run_session "$width" "$height" "$appearance"
    done
    cleanup
    pids=()
done
echo "screenshots in $out"
