#!/bin/sh
# Builds the picture-header fuzzer with clang (libFuzzer + AddressSanitizer +
# UndefinedBehaviorSanitizer), seeds it with pictures made by ImageMagick and
# runs it. Usage: fuzz/run.sh [seconds]   (default 300)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
seconds="${1:-300}"
mkdir -p "$out/corpus" "$out/findings"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/src" \
  "$root/fuzz/image_header_fuzz.cpp" \
  "$root/src/services/images/image_header.cpp" \
  "$root/src/services/images/image_format.cpp" \
  "$root/src/services/images/asset_naming.cpp" \
  "$root/src/services/images/unicode_alnum.cpp" \
  "$root/src/platform/text.cpp" \
  "$root/src/platform/digest.cpp" \
  -lcrypto -o "$out/image_header_fuzz"

for ext in png jpg gif webp bmp tiff ico; do
  [ -f "$out/corpus/seed.$ext" ] || convert -size 3x2 gradient:red-blue "$out/corpus/seed.$ext" 2>/dev/null || true
done
[ -f "$out/corpus/seed-progressive.jpg" ] || convert -size 9x4 xc:blue -interlace JPEG "$out/corpus/seed-progressive.jpg" || true
[ -f "$out/corpus/seed-exif.jpg" ] || convert -size 5x5 xc:red -set comment "hello" "$out/corpus/seed-exif.jpg" || true

"$out/image_header_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/findings/" "$out/corpus"
