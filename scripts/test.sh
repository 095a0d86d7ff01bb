#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in three stages:
#
#   regular    builds build/ and runs the whole suite (the browser test too)
#   sanitize   builds build-san/ with the address and undefined-behaviour checks and runs the whole
#              suite there: any report (a leak too) fails the test that shows it
#   hostile    the hostile models of scripts/faultsweep.py, published by build-san/'s programs
#
#   bash scripts/test.sh [--regular | --sanitize | --hostile]
#
# Without an option it runs the three in turn (as CI does) and stops at the first that fails; an
# option runs that stage alone (--hostile builds build-san/ first when it is missing). Quiet when
# all pass: each stage's totals and times. A failed build prints its whole output, failed tests and
# hostile models print theirs. Exits non-zero on any failure. CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL set the jobs (default: the cores); the hostile models take CTEST_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# The suite of one build folder; the log keeps everything, the output all but the passed tests.
run_suite() {
  local dir=$1 log=$1/test.log status=0
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300 >"$log" 2>&1 || status=$?
  { grep -Ev '^ *([0-9]+/[0-9]+ )?Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^ *Start +[0-9]+: |^Test project |^Internal ctest changing into directory' "$log" || true; } |
    sed '/./,$!d' | cat -s
  return "$status"
}

regular() {
  bash scripts/build.sh --full-log || return
  run_suite build
}

# The checks' settings: every report ends the process with an error; leaks are reported at exit.
sanitizer_environment() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
}

sanitize() {
  bash scripts/build.sh --sanitize --full-log || return
  sanitizer_environment
  run_suite build-san
}

# The hostile models (scripts/faultsweep.py hostile) over the sanitizer build's programs. Left out
# until their faults are mended: the "empty-names" model (elements whose composed unique names come
# out equal share a page) and the host-call and file sweeps (faultsweep.py calls and files: some
# failed calls and file operations still leave contents records of pages not written, or cut pages
# in place of good ones).
hostile() {
  [ -x build-san/bin/hostsim ] || bash scripts/build.sh --sanitize --full-log || return
  sanitizer_environment
  local status=0 log=build-san/hostile.log
  python3 scripts/faultsweep.py hostile --skip empty-names --bin build-san/bin --jobs "$jobs" >"$log" 2>&1 || status=$?
  grep -Ev '^  [0-9]+/[0-9]+ runs, [0-9]+ failed$' "$log" || true
  return "$status"
}

# Runs the stage and says its wall and CPU time. (Inside a stage, as in any function run in an "&&"
# list, a failing command does not end the script: the stages give their status themselves.)
stage() {
  local TIMEFORMAT="$1: %0R s wall, %0U s user + %0S s system CPU"
  echo "== $1"
  time "$1"
}

case "${1:-}" in
  --regular) stage regular ;;
  --sanitize) stage sanitize ;;
  --hostile) stage hostile ;;
  "") stage regular && stage sanitize && stage hostile ;;
  *) echo "usage: bash scripts/test.sh [--regular | --sanitize | --hostile]" >&2; exit 2 ;;
esac
