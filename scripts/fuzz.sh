#!/usr/bin/env bash
# Builds the fuzz harnesses with clang into build-fuzz/ and runs each for a while, over a corpus
# that starts from its seeds in fuzz/seeds/. Prints each harness's executions and findings (files
# crash-*, leak-*, timeout-*, oom-* in build-fuzz/findings/HARNESS/); exits 1 when there are any.
#
#   bash scripts/fuzz.sh [SECONDS [HARNESS...]]    (default: 60 seconds each, every harness)
#
# The corpora a run grows stay in build-fuzz/corpus/, out of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
declare -A dictionaries=([dfw_reply]=gdbmi.dict [rts_message]=rts.dict [tool_options]=tool.dict
                         [model_loader]=json.dict [wtx_state]=json.dict)
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  harnesses=($(ls fuzz/seeds))
fi
targets=()
for h in "${harnesses[@]}"; do targets+=(--target "fuzz_$h"); done
mkdir -p build-fuzz
if ! { cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVHY_FUZZ=ON \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build-fuzz -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"; } \
     >build-fuzz/build.log 2>&1; then
  tail -n 40 build-fuzz/build.log
  echo "The fuzz build failed; its whole output is in build-fuzz/build.log" >&2
  exit 1
fi
# Blocks a system library holds in ways the leak checker cannot follow (see the file).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}
total=0
found=0
for h in "${harnesses[@]}"; do
  corpus=build-fuzz/corpus/$h findings=build-fuzz/findings/$h
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536
           -artifact_prefix="$findings/" -print_final_stats=1)
  [ -n "${dictionaries[$h]:-}" ] && options+=(-dict="fuzz/${dictionaries[$h]}")
  log=build-fuzz/findings/$h.log
  build-fuzz/bin/fuzz_"$h" "${options[@]}" "$corpus" "fuzz/seeds/$h" >"$log" 2>&1 || true
  # The last figure: a run that finds something prints its statistics more than once.
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1 || true)
  crashes=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' \) | wc -l)
  echo "$h: ${runs:-0} executions, $crashes findings (log: $log)"
  total=$((total + ${runs:-0}))
  found=$((found + crashes))
done
echo "all: $total executions, $found findings"
((found == 0))
