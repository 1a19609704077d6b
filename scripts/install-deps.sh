#!/usr/bin/env bash
# Installs what building and testing Pixavue needs on Debian 12 (run as root). Skips the
# package manager entirely when everything is already there.
set -euo pipefail
packages=(build-essential cmake pkg-config clang libclang-rt-14-dev llvm-14
          qt6-base-dev libxcb1-dev libjpeg62-turbo-dev libtiff-dev libregina3-dev
          libgtest-dev libbenchmark-dev
          netpbm libjpeg-turbo-progs  # independent decoders of the writers' output in the tests
          xvfb xdotool)  # the end-to-end test drives the program on a virtual X display
if [ "${1:-}" = "--run-only" ]; then
  packages=(build-essential cmake pkg-config qt6-base-dev libxcb1-dev libjpeg62-turbo-dev
            libtiff-dev libregina3-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${missing[@]}" ||
    { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }
fi
