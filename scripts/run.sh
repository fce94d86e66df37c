#!/usr/bin/env bash
# Builds TY.exe and starts it: under Wine on Linux, on the desktop's display. Without a
# display it runs on a virtual one, takes a screenshot and says where it went.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake --preset mingw64 >/dev/null
cmake --build --preset mingw64 --target TY
exe=build/mingw64/bin/TY.exe

. scripts/wine-env.sh
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  ty_ensure_prefix
  echo "Starting $exe on display $DISPLAY"
  exec "$ty_wine" "$exe"
fi

ty_start_xvfb
trap 'wineserver -k 2>/dev/null; ty_stop_xvfb' EXIT
export DISPLAY=$ty_display
echo "No display found: running $exe on the virtual display $DISPLAY"
ty_ensure_prefix
ty_start_services
"$ty_wine" "$exe" </dev/null >/dev/null 2>&1 &
sleep "${TY_RUN_SECONDS:-4}"
mkdir -p build/screenshots
shot=build/screenshots/run.png
import -window root "$shot"
echo "Screenshot of the running program: $root/$shot"
