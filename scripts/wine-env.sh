# Sourced by the Wine scripts: the project's private, headless Wine.
# TY_WINEPREFIX (default build/wine) is the prefix; it is created on first use.

ty_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${TY_WINEPREFIX:-$ty_root/build/wine}
export WINEARCH=win64
export WINEDEBUG=${TY_WINEDEBUG:--all}  # e.g. TY_WINEDEBUG=warn+heap checks the heap on every call
export LC_ALL=ru_RU.UTF-8          # GetACP() 1251, OEM 866
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINELOADERNOEXEC

# wine64 directly: the "wine" launcher warns about the missing 32-bit loader on every run.
if [ -x /usr/lib/wine/wine64 ]; then ty_wine=/usr/lib/wine/wine64; else ty_wine=$(command -v wine64 || command -v wine); fi

# Starts an Xvfb on the first free display number; sets ty_display and ty_xvfb_pid.
ty_start_xvfb() {
  local n=${1:-90}
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  ty_xvfb_pid=$!
  ty_display=":$n"
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    kill -0 "$ty_xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  # Another Xvfb may have taken the number in the meantime: try the next one.
  kill "$ty_xvfb_pid" 2>/dev/null
  wait "$ty_xvfb_pid" 2>/dev/null
  ty_start_xvfb $((n + 1))
}

ty_stop_xvfb() {
  if [ -n "${ty_xvfb_pid:-}" ]; then
    kill "$ty_xvfb_pid" 2>/dev/null
    wait "$ty_xvfb_pid" 2>/dev/null
    ty_xvfb_pid=""
  fi
}

# Creates the prefix once (about 10 s): Wine's own fonts copied where it finds them, no
# window-manager wait on hiding windows, services started quietly. Needs DISPLAY set.
ty_ensure_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/.ty-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    "$ty_wine" wineboot -i </dev/null >/dev/null 2>&1
    "$ty_wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    if ! cp -f /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"; then
      echo "wine: Wine's fonts are missing (package fonts-wine): run scripts/setup.sh" >&2
      exit 1
    fi
    wineserver -w
    touch "$WINEPREFIX/.ty-ready"
  ) 9>"$WINEPREFIX.lock"
}

# Starts Wine's services quietly, so that they do not inherit a test's output pipe.
ty_start_services() {
  "$ty_wine" wineboot </dev/null >/dev/null 2>&1
}
