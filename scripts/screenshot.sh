#!/bin/sh
# Takes a picture of the window under Xvfb: with its form defaults (docs/window.png), during a run
# against the test engine (running: docs/window-running.png), or with the 更多设置 dialog (settings).
# Needs xvfb-run and a CJK font (fonts-wqy-zenhei, see scripts/install-deps.sh).
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT] [running|settings]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
output=${2:-"$root/docs/window.png"}
cmake --build "$build" --target verodero_screenshot
# The window's own settings file goes to a temporary folder; nothing in the home folder is touched.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x640x24" "$build/tests/ui/verodero_screenshot" "$output" ${3:-}
echo "wrote $output"
