#!/usr/bin/env bash
# A Wine session shared by many runs (the test command uses one for all Win32 tests):
#   eval "$(scripts/wine-session.sh start [KEEPALIVE.exe])"   prints the variables to export
#   scripts/wine-session.sh stop                               ends the session's Wine and Xvfb
# KEEPALIVE.exe holds one hidden window for the whole session, which keeps Wine's desktop
# process alive: each GUI program then starts in a fraction of a second.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

case "${1:-}" in
  start)
    ty_start_xvfb
    export DISPLAY=$ty_display
    ty_ensure_prefix
    ty_start_services
    if [ -n "${2:-}" ]; then
      ready="$WINEPREFIX.keepalive-ready"
      rm -f "$ready"
      setsid "$ty_wine" "$2" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
      for _ in $(seq 1 300); do
        [ -e "$ready" ] && break
        sleep 0.1
      done
      [ -e "$ready" ] || echo "wine-session: the keepalive program did not start" >&2
    fi
    echo "export TY_WINE_DISPLAY=$ty_display TY_XVFB_PID=$ty_xvfb_pid"
    ;;
  stop)
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    if [ -n "${TY_XVFB_PID:-}" ]; then
      kill "$TY_XVFB_PID" 2>/dev/null
    fi
    ;;
  *)
    echo "usage: $0 start [KEEPALIVE.exe] | stop" >&2
    exit 2
    ;;
esac
