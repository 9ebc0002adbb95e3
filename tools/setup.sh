#!/usr/bin/env bash
# Installs the Debian packages that building and testing Orvex need, only
# those missing.
# Works as root or through sudo; does nothing when everything is already there.
# "setup.sh fuzz" also installs what the sanitizer and fuzz build needs.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  qt6-base-dev libqt6opengl6-dev
  libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  zlib1g-dev libminizip-dev libjpeg62-turbo-dev libgif-dev
  libgtest-dev libgmock-dev googletest
  xvfb xauth libxcb1-dev
  locales fonts-dejavu-core
)
# The sanitizer and fuzz build (tools/sanitized_tree.sh) adds clang with its
# libFuzzer and sanitizer runtimes, and the symbolizer that makes their
# reports readable.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
