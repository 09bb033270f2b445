#!/usr/bin/env bash
# Builds the Debian package of the window program: installs what is
# missing and builds (scripts/setup.sh), then packs build/ with CPack into
# build/quirevale_{version}_{arch}.deb. Install it with
#   sudo apt install ./build/quirevale_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh
(cd build && cpack -G DEB)
