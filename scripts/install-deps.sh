#!/usr/bin/env bash
# Installs what building and testing Pixavue needs on Debian 12 (run as root). Skips the
# package manager entirely when everything is already there.
set -euo pipefail
packages=(build-essential cmake pkg-config clang libclang-rt-14-dev llvm-14
          qt6-base-dev libxcb1-dev libjpeg62-turbo-dev libtiff-dev libregina3-dev zlib1g-dev
          libcups2-dev libspng-dev libexif-dev
          libgtest-dev libbenchmark-dev
          netpbm libjpeg-turbo-progs  # independent decoders of the writers' output in the tests
          libpng-dev python3-pil      # PNG files made, and PNG output read, by code not ours
          attr  # getfattr reads back the icon attribute in the tests
          xvfb xdotool  # the end-to-end test drives the program on a virtual X display
          ghostscript  # renders the EPS and printed output in the tests
          cups cups-client cups-bsd printer-driver-cups-pdf  # a private print server in the tests
          xclip  # the clipboard tests read and fill the X clipboard
          desktop-file-utils appstream man-db shared-mime-info  # checks of the installed tree
          parallel)  # 100 conversions through GNU parallel
if [ "${1:-}" = "--run-only" ]; then
  packages=(build-essential cmake pkg-config qt6-base-dev libxcb1-dev libjpeg62-turbo-dev
            libtiff-dev libregina3-dev zlib1g-dev libcups2-dev libspng-dev libexif-dev)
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
