#!/bin/sh
# Builds a fuzz target with clang (libFuzzer + AddressSanitizer +
# UndefinedBehaviorSanitizer) into build-fuzz/, seeds it and runs it.
# Usage: fuzz/run.sh [image_header|request_line] [seconds]
#   (default: image_header, 300 seconds)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
target="${1:-image_header}"
seconds="${2:-300}"
corpus="$out/corpus-$target"
mkdir -p "$corpus" "$out/findings"

sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIREVALE_WINDOW=OFF -DQUIREVALE_TESTS=OFF -DQUIREVALE_FUZZ=ON \
  -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
cmake --build "$out" --target "${target}_fuzz"

case "$target" in
  image_header)
    for ext in png jpg gif webp bmp tiff ico; do
      [ -f "$corpus/seed.$ext" ] || convert -size 3x2 gradient:red-blue "$corpus/seed.$ext" 2>/dev/null || true
    done
    [ -f "$corpus/seed-progressive.jpg" ] || convert -size 9x4 xc:blue -interlace JPEG "$corpus/seed-progressive.jpg" || true
    [ -f "$corpus/seed-exif.jpg" ] || convert -size 5x5 xc:red -set comment "hello" "$corpus/seed-exif.jpg" || true
    max_len=4096
    ;;
  request_line)
    cp "$root"/fuzz/request_line_seeds/* "$corpus/"
    max_len=8192
    ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac

"$out/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
  -artifact_prefix="$out/findings/" "$corpus"
