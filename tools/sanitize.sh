#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own build folder and runs every test there. Damaged-input tests only show
# their worth here: a read past a buffer that happens not to crash fails now.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
root=$PWD
build=${ORVEX_SANITIZE_DIR:-build-asan}
jobs=${ORVEX_JOBS:-$(nproc)}

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi

# Test discovery runs the test programs during the build, so the sanitizer
# settings hold from here on. Only leaks inside the system libraries named in
# tools/lsan.supp are let go.
# A single allocation above 1 GiB is a header believed before it was checked.
# The runtime's __tls_get_addr hook (GCC up to 13, clang up to 16) takes a
# thread-local block that happens to start 16 bytes into a page for an old
# glibc's layout and reads its bounds from the allocator's own header; the leak
# check at exit then scans a wild range and dies ("Tracer caught signal 11")
# after the test has passed. Without the hook those blocks are still found
# through each thread's static area, so no leak goes unseen
# (tests/support/TlsAtExitCheck.cpp fails when the hook is on).
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:max_allocation_size_mb=1024:allocator_may_return_null=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0

# Line tables are all a sanitizer report needs of the debug information, and
# the full information takes a good part of this build's time.
# Each test program runs whole, as one test: a sanitized Qt and GL process
# takes up to a few seconds to start, which for every one of a thousand
# tests was most of this pass's time on two cores.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" -DORVEX_BENCH=OFF \
  -DORVEX_TESTS_WHOLE_PROGRAMS=ON \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -O1" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j "$jobs"
# Every test of the run shares one X server, ready before the first starts.
. tools/xserver.sh
start_test_x_server
# The limit is a whole program's; each of its tests waits for its own
# conditions well within it.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 2400
