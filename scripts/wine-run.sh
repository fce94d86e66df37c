#!/usr/bin/env bash
# Runs a Windows program inside the project's private, headless Wine:
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# Inside a session started by scripts/wine-session.sh (TY_WINE_DISPLAY set) it uses that
# session's Xvfb; otherwise it starts its own Xvfb for this one run and ends it afterwards.
# The program's exit code is passed through.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
  exit 2
fi

if [ -n "${TY_WINE_DISPLAY:-}" ]; then
  export DISPLAY=$TY_WINE_DISPLAY
  exec "$ty_wine" "$@"
fi

# A run of its own: one at a time per prefix, since it ends the prefix's wineserver.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 8>"$WINEPREFIX.run-lock"
flock 8
ty_start_xvfb
trap 'ty_stop_xvfb' EXIT
export DISPLAY=$ty_display
ty_ensure_prefix
ty_start_services
"$ty_wine" "$@"
rc=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
exit $rc
