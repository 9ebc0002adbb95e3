#!/usr/bin/env bash
# Builds the whole tree with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in its own build folder, the fuzz targets
# included, and runs every test there. Damaged-input tests only show
# their worth here: a read past a buffer that happens not to crash fails now.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh fuzz
root=$PWD
# The fuzz targets are built in the same tree (tools/fuzz.sh runs them).
build=${ORVEX_SANITIZE_DIR:-build-asan}
jobs=${ORVEX_JOBS:-$(nproc)}
. tools/sanitized_tree.sh

# Only leaks inside the system libraries named in tools/lsan.supp are let go.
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

configure_sanitized_tree
cmake --build "$build" -j "$jobs"
# Every test of the run shares one X server, ready before the first starts.
. tools/xserver.sh
start_test_x_server
# The limit is a whole program's; each of its tests waits for its own
# conditions well within it.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 2400
