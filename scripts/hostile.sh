#!/usr/bin/env bash
# Publishes the hostile models of any seeds with hostsim and checks each run and its site
# (testsupport/HostileModels.h; build/bin/hostilemodels --help lists the options):
#
#   bash scripts/hostile.sh [--sanitize] [--seeds 1-500] [--jobs N] [--work DIR] [--keep] ...
#
# Builds what it needs first, into build/, or with --sanitize into build-san/ (the same runs under
# the address and undefined-behaviour checks). For each seed that fails it prints the seed, its
# settings and changes, the faults (the first 20), the model file it keeps and the commands that run
# it again; then "N passed, M failed". The jobs default to CTEST_PARALLEL_LEVEL, else the cores.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
build=()
if [ "${1:-}" = --sanitize ]; then
  dir=build-san
  build=(--sanitize)
  shift
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
fi
bash scripts/build.sh "${build[@]}" hostilemodels
exec "$dir/bin/hostilemodels" --source "$PWD" --jobs "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
