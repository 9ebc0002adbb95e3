# Sourced by tools/sanitize.sh and tools/fuzz.sh: configures the one tree both
# build, so the library is compiled once for the sanitizer pass and the fuzz
# targets together. Expects $build and the project root as the current folder.
#
# clang, because libFuzzer is clang's. Every program and library gets
# AddressSanitizer and UndefinedBehaviorSanitizer; the libraries the fuzz
# targets link (the SDK's parts, liborvex.so, the plug-in) also get the
# fuzzer's coverage hooks (fuzz/CMakeLists.txt), which without libFuzzer
# linked in are the sanitizer runtime's empty stubs; only the fuzz targets
# link libFuzzer.
# Line tables are all a sanitizer or fuzzer report needs of the debug
# information, and the full information takes a good part of this build's
# time. Assertions stay on, for the tests and for the fuzz runs.
# Each test program runs whole, as one test: a sanitized Qt and GL process
# takes up to a few seconds to start, which for every one of a thousand
# tests was most of this pass's time on two cores.
configure_sanitized_tree() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  fi
  # A tree that an older script configured with another compiler is set up
  # anew: CMake cannot change the compiler of a configured tree.
  if [ -f "$build/CMakeCache.txt" ] &&
     ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
    -DORVEX_BENCH=OFF -DORVEX_FUZZ=ON -DORVEX_TESTS_WHOLE_PROGRAMS=ON \
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DCMAKE_C_FLAGS="$flags -O1" -DCMAKE_CXX_FLAGS="$flags -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
}
