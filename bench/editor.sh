#!/usr/bin/env bash
# Editor benchmark: the push after a one-character edit against writing the
# whole document, and loading a ~1 MB document into the editor.
# Usage: bench/editor.sh [size-in-bytes]   (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/ui"
QV_BENCH_SIZE=${1:-1000000} npx vitest run --config ../bench/editor.vitest.config.mts --reporter=dot --silent=false
