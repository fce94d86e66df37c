#!/usr/bin/env bash
# ty-convert (the program $TY_CONVERT names) as help2man reads it: its own --help and --version,
# with the further forms of its usage written as "or:" lines, each on one line, which is how
# help2man finds the forms of a synopsis. Everything else passes as the program prints it.
set -euo pipefail
"$TY_CONVERT" "$@" | awk '
  function flush() { if (pending != "") print pending; pending = "" }
  /^Usage: / { usage = 1; pending = $0; next }
  usage && substr($0, 1, 18) == "       ty-convert " { flush(); pending = "  or:  " substr($0, 8); next }
  usage && substr($0, 1, 8) == "        " { sub(/^ +/, " "); pending = pending $0; next }
  usage { flush(); usage = 0 }
  { print }
  END { flush() }'
