#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test Tessary.
# Quick when everything is already there: it only calls apt-get when a tool is missing.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

check() { # check <package> [command]
  local pkg=$1 cmd=${2:-}
  if [ -n "$cmd" ]; then have_cmd "$cmd" || need+=("$pkg"); else have_pkg "$pkg" || need+=("$pkg"); fi
}

check cmake cmake
check g++ g++
check make make
check clang clang++
check libclang-rt-14-dev
check g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
check g++-mingw-w64-i686-posix i686-w64-mingw32-g++-posix
check binutils-mingw-w64-x86-64 x86_64-w64-mingw32-windres
check binutils-mingw-w64-i686 i686-w64-mingw32-windres
check wine64
check wine wine
check fonts-wine
check xvfb Xvfb
check xauth xauth
check x11-utils xdpyinfo
check locales locale-gen
check imagemagick import
# The key press that scripts/make-readme-images.sh gives TY.exe for its screenshot.
check xdotool xdotool
check googletest
check libgtest-dev
check libbenchmark-dev
# PNG pictures for ty-convert on Linux.
check libspng-dev
check hyperfine hyperfine
check python3-pil
# librsvg's renderer: the chart tests draw ty-convert's SVG charts with it.
check librsvg2-bin rsvg-convert
# The NumPy and SciPy script that bench/ty-convert-bench.sh times --match nearest against.
check python3-numpy
check python3-scipy
# The JSON Schema validator the tests check ty-convert --format json's files with.
check python3-jsonschema
# GNU time: the peak memory that bench/ty-convert-memory-bench.sh measures.
check time /usr/bin/time
# GIMP's palettes, which the palette tests read when they are installed.
check gimp-data
# ty-convert for Linux users: its manual page (help2man, checked with groff), the Debian package
# (dpkg-shlibdeps finds its libraries; lintian checks it), and ccache for the test's own release build.
check help2man help2man
check groff-base groff
check dpkg-dev dpkg-shlibdeps
check lintian lintian
check ccache ccache

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# ru_RU.UTF-8 makes Wine's ANSI code page 1251.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  echo "setup: generating the ru_RU.UTF-8 locale"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  if [ -f /etc/locale.gen ] && grep -q '^# *ru_RU.UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^ru_RU.UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
