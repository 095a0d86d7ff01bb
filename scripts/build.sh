#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/: the targets named, or all.
#
#   bash scripts/build.sh [--sanitize] [--werror] [--full-log] [TARGET...]
#
# --sanitize builds into build-san/ instead, everything with the address and undefined-behaviour
# checks. --werror makes every compiler warning an error in that build folder from then on: the
# tests' builds (scripts/test.sh, CI) ask for it; the demo's does not, so that a newer compiler's new
# warning does not stop a user who only publishes. The build's own output goes to build.log in the
# build folder. On failure the script names the log and shows its end, or all of it with
# --full-log. It builds with as many jobs as there are cores, unless CMAKE_BUILD_PARALLEL_LEVEL says
# otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
full_log=false
dir=build
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
werror=()
while [ $# -gt 0 ]; do
  case "$1" in
    --full-log) full_log=true ;;
    --sanitize) dir=build-san config=(-DCMAKE_BUILD_TYPE=Debug -DVHY_SANITIZE=ON) ;;
    --werror) werror=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON) ;;
    *) break ;;
  esac
  shift
done
targets=()
for target in "$@"; do targets+=(--target "$target"); done

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# A build of named targets (the demo's) runs no tests, and needs no browser.
if ((${#targets[@]})); then bash scripts/deps.sh --no-browser; else bash scripts/deps.sh; fi
mkdir -p "$dir"
log=$dir/build.log
if ! { cmake -S . -B "$dir" "${config[@]}" "${werror[@]}" &&
       cmake --build "$dir" "${targets[@]}"; } >"$log" 2>&1; then
  if $full_log; then
    cat "$log"
  else
    tail -n 40 "$log"
  fi
  echo "The build failed; its whole output is in $log" >&2
  exit 1
fi
