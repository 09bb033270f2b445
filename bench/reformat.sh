#!/usr/bin/env bash
# Reformatting benchmark: reformatBlocks (every block written anew, the text
# read back) over ~100 kB and ~1 MB of real Markdown, beside reading the same
# text once. Usage: bench/reformat.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/ui"
npx vitest run --config ../bench/reformat.vitest.config.ts --reporter=dot --silent=false
