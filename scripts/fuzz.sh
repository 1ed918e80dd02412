#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for the given
# number of seconds (default 30), starting from the seed corpus in fuzz/corpus/<target>.
# A crash, a leak, undefined behaviour or a timeout ends the script with a non-zero code.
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
status=0
for t in "${targets[@]}"; do
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  work="$build/corpus/$t"
  mkdir -p "$work" "$build/artifacts"
  log="$build/fuzz_$t.log"
  max_len=4096
  [ "$t" = list_file ] && max_len=65536
  echo "== fuzz_$t for ${seconds}s"
  if "$build/fuzz/fuzz_$t" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -max_len="$max_len" -detect_leaks=1 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/${t}_" >"$log" 2>&1; then
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$log" | tail -2
  else
    status=1
    echo "fuzz_$t FAILED:"
    tail -n 60 "$log"
  fi
done
exit "$status"
