#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ORVEX_BUILD_DIR:-build}
jobs=$(nproc)
# A compile cache keyed by paths below the project and not by the build
# folder, so another clone of the same sources on this machine builds from it
# (the debug information may then name the other clone's folder).
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j "$jobs"
# View tests need an X display; the rest ignore it. Every test of the run
# shares one server, ready before the first test starts.
. tools/xserver.sh
start_test_x_server
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
