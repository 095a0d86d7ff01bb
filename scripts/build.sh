#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/: the targets named, or all.
#
#   bash scripts/build.sh [--full-log] [TARGET...]
#
# The build's own output goes to build/build.log. On failure the script names the log and shows its
# end, or all of it with --full-log. It builds with as many jobs as there are cores, unless
# CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
full_log=false
if [ "${1:-}" = "--full-log" ]; then
  full_log=true
  shift
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# A build of named targets (the demo's) runs no tests, and needs no browser.
if ((${#targets[@]})); then bash scripts/deps.sh --no-browser; else bash scripts/deps.sh; fi
mkdir -p build
log=build/build.log
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build "${targets[@]}"; } >"$log" 2>&1; then
  if $full_log; then
    cat "$log"
  else
    tail -n 40 "$log"
  fi
  echo "The build failed; its whole output is in $log" >&2
  exit 1
fi
