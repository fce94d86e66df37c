#!/usr/bin/env bash
# ty-convert's manual page as man shows it: groff renders it with every warning on and gives none,
# it has the sections a reader looks for, and it is the program's own (its version, every option
# that --help lists, and every form of its usage in the synopsis).
#   man_page_test.sh PAGE TY_CONVERT
set -uo pipefail
page=$1 program=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff warns: $warnings"
text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)

for section in NAME SYNOPSIS DESCRIPTION "SETTINGS FILE" "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
files=$(sed -n '/^FILES$/,/^[A-Z]/p' <<<"$text")
grep -qF '$XDG_CONFIG_HOME/tessary/TY.ini' <<<"$files" || fail "FILES does not name \$XDG_CONFIG_HOME/tessary/TY.ini"
grep -qF '~/.config/tessary/TY.ini' <<<"$files" || fail "FILES does not name ~/.config/tessary/TY.ini"

version=$("$program" --version)
grep -q "^${version} " <<<"$(tail -n 3 <<<"$text" | sed 's/^ *//')" || fail "the page is not of $version"
help=$("$program" --help)
for option in $(grep -oE '^ {2,6}(-[a-z], )?--[a-z-]+' <<<"$help" | grep -oE -- '--[a-z-]+'); do
  grep -qF -- "$option" <<<"$text" || fail "the page does not have $option"
done
forms=$(grep -cE '^(Usage: |       )ty-convert ' <<<"$help")
synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' <<<"$text" | grep -c '^       ty-convert ')
[ "$forms" -eq "$synopsis" ] || fail "the synopsis has $synopsis of the $forms forms of --help's usage"

[ "$failures" -eq 0 ] || exit 1
echo "$page: renders without warnings, with the program's options and the sections it needs"
