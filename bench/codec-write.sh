#!/usr/bin/env bash
# Codec writer benchmark: documentToMarkdown of an unedited document and after a
# one-block edit (with and without the per-block piece cache), against writing
# the whole document with the writer, over ~1 MB and ~10 MB of real Markdown.
# Usage: bench/codec-write.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/ui"
npx vitest run --config ../bench/codec-write.vitest.config.ts --reporter=dot --silent=false
