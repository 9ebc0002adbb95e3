#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ORVEX_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja
cmake --build "$build" -j "$jobs"
# View tests need an X display; the rest ignore it.
# A test that fails is run once more: now and then a window test cannot
# connect to the fresh X server while many start at once. A fault that
# shows twice still fails the run.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2
