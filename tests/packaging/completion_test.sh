#!/usr/bin/env bash
# ty-convert's bash completion as bash calls it: sourced, then its function called with
# COMP_WORDS and COMP_CWORD for a command line, and COMPREPLY checked, in a scratch folder of files.
#   completion_test.sh COMPLETION_FILE TY_CONVERT SCRATCH_DIR
set -uo pipefail
completion=$1 program=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/maps" && cd "$scratch" || exit 1
touch map.bmp Map2.PNG photo.jpg notes.txt TY.ini other.INI palette.gpl colors.hex old.pal \
  paint.txt "with space.bmp" -- -odd.bmp
# shellcheck source=/dev/null
source "$completion"
failures=0

# check WORDS EXPECTED: the completions of the command line whose words WORDS gives (bash's list
# syntax; the cursor at the end of the last word; "ty-convert" stands for the program) against the
# words of EXPECTED (the same syntax), both in any order.
check() {
  local words=$1 expected=$2
  eval "COMP_WORDS=($words)"
  COMP_WORDS[0]=$program
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _ty_convert "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local want=()
  eval "want=($expected)"
  local got_sorted want_sorted
  got_sorted=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  want_sorted=$(printf '%s\n' "${want[@]}" | LC_ALL=C sort)
  if [ "$got_sorted" != "$want_sorted" ]; then
    echo "FAIL: $words"
    echo "  offered:  $(echo $got_sorted)"
    echo "  expected: $(echo $want_sorted)"
    failures=$((failures + 1))
  fi
}

# Options, as --help lists them.
check "ty-convert --enc" "--encoding"
check "ty-convert --ma" "--make-settings --match --max-distance --max-colors"
check "ty-convert -- -" "-odd.bmp"  # after "--" only pictures
# Values of the options that take one of a few words, also written --name=value (bash splits
# that at "=" by default; a shell that does not gives the whole word).
check "ty-convert --encoding ''" "ansi utf-8"
check "ty-convert --encoding = u" "utf-8"
check "ty-convert --encoding =" "ansi utf-8"
check "ty-convert --encoding=u" "--encoding=utf-8"
check "ty-convert --format ''" "text csv json"
check "ty-convert --match n" "nearest"
check "ty-convert --metric ''" "oklab ciede2000 rgb"
check "ty-convert --export-palette p" "pal paintnet"
# Files: TY.ini files after -s, palette files after --palette, pictures elsewhere (any case of
# the extension), texts after --render and after --verify's picture; folders everywhere.
check "ty-convert -s ''" "TY.ini other.INI maps"
check "ty-convert --settings = o" "other.INI"
check "ty-convert --palette ''" "palette.gpl colors.hex old.pal paint.txt notes.txt maps"
check "ty-convert ''" "map.bmp Map2.PNG 'with space.bmp' -odd.bmp maps"
check "ty-convert -s TY.ini m" "map.bmp maps"
check "ty-convert --render -s TY.ini ''" "notes.txt paint.txt maps"
check "ty-convert --verify ''" "map.bmp Map2.PNG 'with space.bmp' -odd.bmp maps"
check "ty-convert --verify map.bmp ''" "notes.txt paint.txt maps"
check "ty-convert -o ph" "photo.jpg"
# A value of the user's own: nothing offered.
check "ty-convert -j ''" ""
check "ty-convert --symbols ''" ""

# The completion and the program agree: each option offered is one the program knows, every option
# that the completion names is offered, and the words offered for an option are the ones the
# program takes (it lists them when it refuses a value).
COMP_WORDS=("$program" "-") COMP_CWORD=1
_ty_convert "$program" - "$program"
offered=" ${COMPREPLY[*]} "
for option in ${COMPREPLY[@]}; do
  if "$program" "$option" 2>&1 | grep -q "unknown option"; then
    echo "FAIL: the completion offers $option, which ty-convert does not know"
    failures=$((failures + 1))
  fi
done
for option in $(grep -oE '^ +(-[a-z] \| )?--[a-z-]+( \| --?[a-z-]+)*\)' "$completion" | grep -oE -- '--?[a-z-]+'); do
  if [[ $offered != *" $option "* ]]; then
    echo "FAIL: the completion completes the value of $option, which ty-convert --help does not list"
    failures=$((failures + 1))
  fi
done
for option in --encoding --format --match --metric --export-palette; do
  COMP_WORDS=("$program" "$option" "") COMP_CWORD=2
  _ty_convert "$program" "" "$option"
  mine=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  message=$("$program" "$option" no-such-value 2>&1)
  theirs=$(sed -n 's/.* needs \(.*\), not .*/\1/p' <<<"$message" | sed 's/ or /, /' | tr -d ' ' | tr , '\n' | LC_ALL=C sort)
  if [ -z "$theirs" ] || [ "$mine" != "$theirs" ]; then
    echo "FAIL: $option: the completion offers $(echo $mine), ty-convert says: $message"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "completion: every check passed"
