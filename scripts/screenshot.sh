#!/usr/bin/env bash
# Makes docs/screenshot.png: the browser on the example model in a virtual
# display with a window manager, the Model node selected, the frame captured.
# Needs no display of its own. JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${QUORVANE_SCREENSHOT_DISPLAY:-}" != 1 ]; then
  scripts/build-example.sh
  # Only this script drives the window from outside.
  if ! command -v xdotool > /dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends xdotool
  fi
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env QUORVANE_SCREENSHOT_DISPLAY=1 "$0"
fi

# openbox keeps its cache under HOME: give it one that goes with this run.
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The window manager runs its start-up command once it manages the screen.
HOME="$scratch" openbox --startup "touch '$scratch/ready'" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -e "$scratch/ready" ] && break
  sleep 0.05
done
build/release/app/quorvane -s build/example/Example > /dev/null 2>&1 &
pids+=($!)

window=""
for _ in $(seq 100); do
  window=$(xdotool search --name "^Quorvane - " 2> /dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "the browser's window did not appear" >&2
  exit 1
fi
xdotool windowmove "$window" 40 40
xdotool windowactivate --sync "$window"
sleep 0.5

# Click the tree pane where no node stands to give it the keyboard, then walk
# from the first node ("Context") down to "Model".
read -r x y width height < <(xwininfo -id "$window" | awk '
  /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
  /Width/ {w = $NF} /Height/ {h = $NF} END {print x, y, w, h}')
xdotool mousemove $((x + 100)) $((y + height - 60)) click 1
sleep 0.3
xdotool key Home Down
sleep 0.5

mkdir -p docs
import -frame -window "$window" docs/screenshot.png
echo "docs/screenshot.png"
