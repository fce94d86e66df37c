#!/usr/bin/env bash
# Makes the README's pictures in docs/ from the map in tests/data/chart (run by hand, the results
# committed; the tests only check that the README's images are there):
#   docs/ty-main-window.png  TY.exe's main window with island.bmp loaded and converted (Ctrl+R), under
#                            Wine on a virtual display, the program's own TY.ini beside it;
#   docs/island-x8.png       the map itself, each pixel shown as 8 x 8;
#   docs/chart-example.*     its chart (scripts/make-chart-example.sh).
# It prints the map's text as ty-convert gives it (UTF-8), which the README shows beside the map.
#   scripts/make-readme-images.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "make-readme-images: $tool is missing (scripts/setup.sh)" >&2; exit 2; }
done
cmake --preset mingw64 >/dev/null && cmake --build --preset mingw64 --target TY >/dev/null
cmake --preset native >/dev/null && cmake --build --preset native --target ty-convert >/dev/null

export TY_WINEPREFIX=${TY_WINEPREFIX:-$root/build/wine-shot}
. scripts/wine-env.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/ty-readme-images.XXXXXX")
# TY.exe keeps its settings beside itself: a copy of it in a scratch folder, with the map's TY.ini.
cp build/mingw64/bin/TY.exe tests/data/chart/TY.ini tests/data/chart/island.bmp "$work/"
ty_start_xvfb 120
export DISPLAY=$ty_display
trap 'wineserver -k 2>/dev/null || true; ty_stop_xvfb; rm -rf "$work"' EXIT
ty_ensure_prefix
ty_start_services
(cd "$work" && "$ty_wine" TY.exe island.bmp </dev/null >/dev/null 2>&1 &)
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Tessary' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "make-readme-images: TY.exe's window did not show" >&2; exit 1; }
sleep 1
xdotool key ctrl+r
sleep 2
import -window "$window" docs/ty-main-window.png
convert tests/data/chart/island.bmp -scale 800% docs/island-x8.png
scripts/make-chart-example.sh >/dev/null
echo "docs/ty-main-window.png, docs/island-x8.png, docs/chart-example.svg, docs/chart-example.png"
echo "The map's text (ty-convert --encoding utf-8):"
build/native/bin/ty-convert -s tests/data/chart/TY.ini --encoding utf-8 -o - tests/data/chart/island.bmp
