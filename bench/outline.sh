#!/usr/bin/env bash
# Outline benchmark: following the headings per keystroke against reading
# them all again, on a large document.
# Usage: bench/outline.sh [size-in-bytes]   (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/ui"
QV_BENCH_SIZE=${1:-1000000} npx vitest run --config ../bench/outline.vitest.config.mts --reporter=dot --silent=false
