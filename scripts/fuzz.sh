#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for the given
# number of seconds (default 30), starting from the seed corpus in fuzz/corpus/<target>.
# A crash, a leak, undefined behaviour or a timeout ends the script with a non-zero code. The
# targets run side by side, one a core.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build="${KAIRON_FUZZ_BUILD:-build-fuzz}"
targets=(list_file preview_date calendar journal exif media_boxes name_date)

# scripts/test.sh, which runs this, has installed everything already.
[ -n "${KAIRON_DEPS_INSTALLED:-}" ] || bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAIRON_BUILD_FUZZ=ON -DKAIRON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Runs one target and prints its last statistics, or its log's end when it failed.
fuzz_one() {
  local t=$1
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  local work="$build/corpus/$t" log="$build/fuzz_$t.log" max_len=4096
  mkdir -p "$work" "$build/artifacts"
  [ "$t" = list_file ] && max_len=65536
  echo "== fuzz_$t for ${seconds}s"
  if "$build/fuzz/fuzz_$t" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -max_len="$max_len" -detect_leaks=1 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/${t}_" >"$log" 2>&1; then
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$log" | tail -2
  else
    echo "fuzz_$t FAILED:"
    tail -n 60 "$log"
    return 1
  fi
}

# Each target runs on a core of its own, as many at a time as the machine has cores; their
# reports are printed in the targets' order.
parallel=$(nproc)
status=0
running=()
for t in "${targets[@]}"; do
  fuzz_one "$t" >"$build/fuzz_$t.report" 2>&1 &
  running+=("$!:$t")
  if [ "${#running[@]}" -ge "$parallel" ]; then
    wait "${running[0]%%:*}" || status=1
    cat "$build/fuzz_${running[0]#*:}.report"
    running=("${running[@]:1}")
  fi
done
for r in "${running[@]}"; do
  wait "${r%%:*}" || status=1
  cat "$build/fuzz_${r#*:}.report"
done
exit "$status"
