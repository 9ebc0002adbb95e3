#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ORVEX_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja
cmake --build "$build" -j "$jobs"
# View tests need an X display; the rest ignore it. Every test of the run
# shares one server, ready before the first test starts.
. tools/xserver.sh
start_test_x_server
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
