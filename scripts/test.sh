#!/usr/bin/env bash
# Builds Kairon with warnings as errors and runs every test; then the same tests built
# with AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the threaded file
# work (the passes and Start) with ThreadSanitizer, each fuzz target for 20 s,
# and the Windows build with its tests under wine.
# Prints ctest's summaries and ends non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

status=0
# Runs one step and says how long it took, so that the command's time can be read step by step.
step() {
  echo "== $1"
  shift
  local start=$SECONDS
  "$@" || { echo "== FAILED: $* ($((SECONDS - start)) s)"; status=1; false; } &&
    echo "== done in $((SECONDS - start)) s"
}
# Runs a command without its output, unless it fails: then the output says why.
quiet() {
  local log
  log="$(mktemp)"
  "$@" >"$log" 2>&1 || { local rc=$?; cat "$log"; rm -f "$log"; return "$rc"; }
  rm -f "$log"
}

# fuzz.sh need not install again what install-deps.sh has just installed.
export KAIRON_DEPS_INSTALLED=1
# Each test has its own folders (its state folder, its temporary folder), so ctest runs two at
# a time; the tests that share an X display or a wine desktop take a lock (tests/CMakeLists.txt,
# cmake/WindowsTestList.cmake).
jobs=(-j2)

# Debug information is what makes most of a build's time with the tests' templates: the normal
# build goes without, the sanitizer builds keep line tables for their reports, at -O1 (the
# sanitizers' own advice), which also halves their compile time.
# lld links the many test programs faster than ld.
optimised=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
           -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
           -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

# 1. The normal build, warnings as errors. The benchmarks are scripts/bench.sh's.
build=build-test
if step "configure $build" quiet cmake -S . -B "$build" "${optimised[@]}" \
     -DKAIRON_WERROR=ON -DKAIRON_BUILD_BENCH=OFF &&
   step "build $build" cmake --build "$build" -j2; then
  step "tests" ctest --test-dir "$build" "${jobs[@]}" --output-on-failure
fi

# 2. The same tests under ASan + UBSan; any report ends the test that made it.
asan=build-test-asan
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
if step "configure $asan" quiet cmake -S . -B "$asan" "${sanitized[@]}" \
     -DKAIRON_SANITIZE=ON -DKAIRON_WERROR=ON &&
   step "build $asan" cmake --build "$asan" -j2; then
  QT_QPA_PLATFORM=offscreen step "sanitizer tests" ctest --test-dir "$asan" "${jobs[@]}" \
    --output-on-failure
fi
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

# 3. The file pool's threads and the journal's writer under ThreadSanitizer: only the tests
# that run them.
tsan=build-test-tsan
tsan_tests=(FilePoolTest FileDatesTest FileChangesTest JournalTest)
if step "configure $tsan" quiet cmake -S . -B "$tsan" "${sanitized[@]}" \
     -DKAIRON_TSAN=ON -DKAIRON_WERROR=ON &&
   step "build $tsan" cmake --build "$tsan" -j2 --target "${tsan_tests[@]}"; then
  TSAN_OPTIONS="halt_on_error=1" step "thread sanitizer tests" ctest --test-dir "$tsan" \
    "${jobs[@]}" --output-on-failure -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
fi

# 4. The fuzz targets, 20 s each (scripts/fuzz.sh SECONDS runs them longer).
step "fuzz" bash scripts/fuzz.sh 20

# 5. The Windows builds (mingw-w64, 64 and 32 bit) and their tests under wine.
if step "build build-windows build-windows32" bash scripts/build-windows.sh; then
  # Tests under wine wait for wine more than they compute (the installer's test, the longest,
  # mostly waits for its own wine sessions to end): three at a time.
  for b in build-windows build-windows32; do
    step "Windows tests under wine ($b)" ctest --test-dir "$b" -j3 --output-on-failure
  done
fi

[ "$status" -eq 0 ] && echo "== all passed" || echo "== some step FAILED"
exit "$status"
