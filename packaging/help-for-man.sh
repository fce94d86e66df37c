#!/usr/bin/env bash
# ty-convert (the program $TY_CONVERT names) as help2man reads it: its own --help and --version,
# with the further forms of its usage written as "or:" lines, each on one line, which is how
# help2man finds the forms of a synopsis, each command of the examples as a paragraph of its own,
# so that it keeps its line, and a heading over paragraphs ("Files and sizes:") as a paragraph of
# its own rather than their first words (a heading over options becomes a subsection as it is).
# Everything else passes as the program prints it.
set -euo pipefail
"$TY_CONVERT" "$@" | awk '
  function flush() { if (pending != "") print pending; pending = "" }
  /^Usage: / { usage = 1; pending = $0; next }
  usage && substr($0, 1, 18) == "       ty-convert " { flush(); pending = "  or:  " substr($0, 8); next }
  usage && substr($0, 1, 8) == "        " { sub(/^ +/, " "); pending = pending $0; next }
  usage { flush(); usage = 0 }
  # A command of an example stands on its own line: a paragraph of its own for help2man.
  substr($0, 1, 13) == "  ty-convert " && previous != "" { print "" }
  previous ~ /^[A-Z][a-z ]*:$/ && $0 ~ /^[^ ]/ { print "" }
  { print; previous = $0 }
  END { flush() }'
