#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzz.cpp) with clang, libFuzzer and the
# sanitizers into build-fuzz/, then runs each one, two at a time.
#   scripts/fuzz.sh [SECONDS [NAME...]]
#                               each target (or the named ones, e.g.
#                               "hl7_pid") for SECONDS (default 300)
#   scripts/fuzz.sh --ci        build and every target within a fixed total
#                               (QB_FUZZ_CI_SECONDS, default 300), each for
#                               an equal share of what the build left, 10-30 s,
#                               from a fixed seed (QB_FUZZ_SEED, default 1) so
#                               that a run can be repeated
# A finding fails the run; its input stays under build-fuzz/findings/<name>/.
# Once fixed, copy that input into fuzz/regressions/<name>/ so every build
# replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=300
ci=""
if [ "${1:-}" = "--ci" ]; then
  ci=1
  QB_FUZZ_SEED=${QB_FUZZ_SEED:-1}
elif [ -n "${1:-}" ]; then
  seconds=$1
  shift
fi

targets=()
if [ -z "$ci" ] && (( $# > 0 )); then
  for name in "$@"; do
    [ -f "fuzz/${name}_fuzz.cpp" ] || { echo "fuzz.sh: no target fuzz/${name}_fuzz.cpp" >&2; exit 2; }
    targets+=("${name}_fuzz")
  done
else
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
# -O1 with line tables: what libFuzzer needs, and a quicker build than -O2.
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DQB_FUZZ=ON -DQB_BUILD_TESTS=OFF \
  -DQB_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
cmake --build "$dir" --target "${targets[@]}"
if [ -n "$ci" ]; then
  total=${QB_FUZZ_CI_SECONDS:-300}
  rounds=$(( (${#targets[@]} + 1) / 2 ))
  # What the build left, less a little for start-up and the last reports.
  seconds=$(( (total - SECONDS - 15) / rounds ))
  (( seconds > 30 )) && seconds=30
  (( seconds < 10 )) && seconds=10
  echo "fuzz: build took ${SECONDS}s; ${#targets[@]} targets, ${seconds}s each, two at a time"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local target=$1 name=${1%_fuzz}
  local corpus="$dir/corpus/$name" findings="$dir/findings/$name"
  mkdir -p "$corpus" "$findings"
  # Seeds and regression inputs start the working corpus; new inputs stay in build-fuzz/.
  cp -n "fuzz/corpus/$name/"* "$corpus/" 2>/dev/null || true
  cp -n "fuzz/regressions/$name/"* "$corpus/" 2>/dev/null || true
  if "$dir/bin/$target" "$corpus" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
       -timeout=10 ${QB_FUZZ_SEED:+-seed=$QB_FUZZ_SEED} -print_final_stats=1 -artifact_prefix="$findings/" >"$dir/$target.log" 2>&1; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/$target.log" | grep -o '[0-9]*$') inputs, no finding"
  else
    echo "fuzz $name: FINDING (log: $dir/$target.log, input in $findings/)"
    tail -n 40 "$dir/$target.log"
    return 1
  fi
}

failed=0
pids=()
for target in "${targets[@]}"; do
  run "$target" &
  pids+=($!)
  if (( ${#pids[@]} == 2 )); then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if (( failed )); then
  echo "fuzz: findings above; their inputs are kept under $dir/findings/" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, no finding (${SECONDS}s in all)"
