#!/usr/bin/env bash
# Runs each fuzz target of the program's untrusted inputs for a bounded time:
#   scripts/fuzz.sh [SECONDS_PER_TARGET]        (default 600)
# The working corpora grow in build/fuzz/corpus; an input that fails is saved in
# build/fuzz/artifacts and must be kept in tests/data/fuzz/<target>/ as a regression case.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-600}

bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

status=0
for target in bmp_reader convert settings png_reader; do
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  seeds=(tests/data/fuzz/$target)
  case "$target" in
    settings) ;;
    png_reader) seeds+=(tests/data/png) ;;
    *) seeds+=(tests/data/bmpsuite) ;;
  esac
  log=build/fuzz/$target.log
  echo "== fuzz_$target for ${seconds}s"
  if build/fuzz/tests/fuzz/fuzz_$target "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -max_len=65536 -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts" >"$log" 2>&1; then
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "   fuzz_$target: ${runs:-?} executions, nothing found"
  else
    status=1
    echo "   fuzz_$target FOUND A FAULT; see $log and $artifacts"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5 | sed 's/^/   /'
  fi
done
exit $status
