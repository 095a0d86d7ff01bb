#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in four stages:
#
#   regular    builds build/ and runs the whole suite (the browser test too)
#   sweeps     quick fault sweeps of scripts/faultsweep.py over build/'s programs: about 200 publish
#              runs each failing one host call (both kinds), about 170 each failing one file operation
#   sanitize   builds build-san/ with the address and undefined-behaviour checks and runs the whole
#              suite there: any report (a leak too) fails the test that shows it
#   hostile    the hostile models of scripts/faultsweep.py, published by build-san/'s programs
#
#   bash scripts/test.sh [--regular | --sweeps | --sanitize | --hostile]
#
# Without an option it runs the four in turn (as CI does) and stops at the first that fails; an
# option runs that stage alone (--sweeps builds build/ first when it is missing, --hostile
# build-san/). Both builds make every compiler warning an error. Quiet when all pass: each stage's
# totals and times. A failed build prints its whole output, failed tests, sweep runs and hostile
# models print theirs. Exits non-zero on any failure.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the jobs (default: the cores); the sweeps
# and hostile models take CTEST_PARALLEL_LEVEL.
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
  bash scripts/build.sh --werror --full-log || return
  run_suite build
}

# The checks' settings: every report ends the process with an error; leaks are reported at exit.
sanitizer_environment() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
}

sanitize() {
  bash scripts/build.sh --sanitize --werror --full-log || return
  sanitizer_environment
  run_suite build-san
}

# A sweep or the hostile models: the log keeps everything, the output all but the progress lines.
faultsweep() {
  local log=$1 status=0
  shift
  python3 scripts/faultsweep.py "$@" --jobs "$jobs" >"$log" 2>&1 || status=$?
  grep -Ev '^  [0-9]+/[0-9]+ runs, [0-9]+ failed$' "$log" || true
  return "$status"
}

# The quick sweeps; the whole ones (every call, every file operation) are the same commands without
# --runs (see the README).
sweeps() {
  [ -x build/bin/hostsim ] || bash scripts/build.sh --werror --full-log || return
  faultsweep build/sweep-calls.log calls --runs 100 --kind both --bin build/bin &&
    faultsweep build/sweep-files.log files --runs 200 --bin build/bin
}

# The hostile models over the sanitizer build's programs.
hostile() {
  [ -x build-san/bin/hostsim ] || bash scripts/build.sh --sanitize --werror --full-log || return
  sanitizer_environment
  faultsweep build-san/hostile.log hostile --bin build-san/bin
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
  --sweeps) stage sweeps ;;
  --hostile) stage hostile ;;
  "") stage regular && stage sweeps && stage sanitize && stage hostile ;;
  *) echo "usage: bash scripts/test.sh [--regular | --sweeps | --sanitize | --hostile]" >&2; exit 2 ;;
esac
