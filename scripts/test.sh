#!/usr/bin/env bash
# Builds everything and runs every test: the portable core natively (sanitizers on), a short
# run of each fuzz target, the program and its tests cross-built for Windows and run under a
# private headless Wine, and the 32-bit Windows build (built, not run). Ends with ctest's
# summary line.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh

for preset in native fuzz mingw64 mingw32; do
  echo "== build: $preset"
  cmake --preset "$preset" >"build-$preset.log" 2>&1 || { cat "build-$preset.log"; exit 1; }
  cmake --build --preset "$preset" >>"build-$preset.log" 2>&1 || { tail -n 60 "build-$preset.log"; exit 1; }
  mv "build-$preset.log" "build/$preset/build.log"
done
# The release zip for Windows users; its content is one of the tests.
echo "== package: mingw64"
cmake --build --preset mingw64 --target package >>build/mingw64/build.log 2>&1 || { tail -n 30 build/mingw64/build.log; exit 1; }

# One ctest run over both test trees, so that the last line is a single summary.
cat > build/CTestTestfile.cmake <<'EOT'
subdirs("native" "fuzz" "mingw64")
EOT

# The tests get a Wine of their own, so that a program started with run.sh is left alone.
export TY_WINEPREFIX=${TY_WINEPREFIX:-$root/build/wine-tests}
echo "== starting a private Wine session"
eval "$(scripts/wine-session.sh start build/mingw64/bin/ty_wine_keepalive.exe)"
export TY_WINE_DISPLAY TY_XVFB_PID
trap '"$root/scripts/wine-session.sh" stop' EXIT

cd build
# A test that fails is run once more before it counts as failed: under Wine on a virtual display, real
# key input races the emulator's own bookkeeping of lock keys and focus now and then (seen about once
# in ten runs of one keyboard test). A fault that shows every time still fails the run.
ctest --output-on-failure --timeout 600 --repeat until-pass:2 "$@"
