#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Quiet when all pass (the test
# totals); a failed build prints its whole output, failed tests print theirs. Exits non-zero on any
# failure. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the jobs (default: the cores).
#
#   bash scripts/test.sh [--sanitize]
#
# --sanitize builds and tests in build-san/, with the address and undefined-behaviour checks: any
# report (a leak too) fails the test that shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-san
  bash scripts/build.sh --sanitize --full-log
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
else
  bash scripts/build.sh --full-log
fi
log=$dir/test.log
status=0
ctest --test-dir "$dir" -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" --output-on-failure --timeout 300 >"$log" 2>&1 || status=$?
# Everything but the lines of the tests that passed: the failures in full, and the totals.
{ grep -Ev '^ *([0-9]+/[0-9]+ )?Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^ *Start +[0-9]+: |^Test project |^Internal ctest changing into directory' "$log" || true; } |
  sed '/./,$!d' | cat -s
exit "$status"
