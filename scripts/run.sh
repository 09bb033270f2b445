#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app: scripts/run.sh [FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
exec "$root/build/quirevale" "$@"
