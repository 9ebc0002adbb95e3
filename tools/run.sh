#!/usr/bin/env bash
# Starts the editor from the run tree, installing and building what is
# missing first: bash tools/run.sh [map file]
set -euo pipefail
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display: Orvex is a desktop program and needs an X11 or Wayland session (DISPLAY is not set)." >&2
  exit 2
fi
# A file named relative to where the command was given.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then
    args+=("$(realpath -- "$a")")
  else
    args+=("$a")
  fi
done
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${ORVEX_BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" -j "$(nproc)" --target orvex varmel orvex_base_files
exec "$build/run/orvex" "${args[@]}"
