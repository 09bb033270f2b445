/**
 * FNV-1a 64-bit over the UTF-8 bytes of a string, as 16 lower-case hex digits.
 *
 * The 64-bit state is kept as two unsigned 32-bit halves: BigInt arithmetic is
 * several times slower, and this runs on the typing path. The prime
 * 0x100000001b3 is 2^40 + 0x1b3, so a multiplication is `h * 0x1b3 + (h << 40)`,
 * which splits into 32-bit products without losing bits.
 */
export function fnv1a64Hex(text: string): string {
  let hi = 0xcbf29ce4;
  let lo = 0x84222325;
  const length = text.length;
  for (let i = 0; i < length; i++) {
    let code = text.charCodeAt(i);
    if (code < 0x80) {
      // Inlined for the common ASCII case.
      lo ^= code;
      const product = (lo >>> 0) * 0x1b3;
      hi = (Math.imul(hi, 0x1b3) + Math.floor(product / 0x100000000) + (lo << 8)) | 0;
      lo = product | 0;
      continue;
    }
    if (code >= 0xd800 && code <= 0xdbff && i + 1 < length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        code = 0x10000 + ((code - 0xd800) << 10) + (next - 0xdc00);
        i++;
      } else {
        code = 0xfffd;
      }
    } else if (code >= 0xd800 && code <= 0xdfff) {
      // A lone surrogate has no UTF-8 form; encoders write U+FFFD instead.
      code = 0xfffd;
    }
    if (code < 0x800) {
      [hi, lo] = step(hi, lo, 0xc0 | (code >> 6));
      [hi, lo] = step(hi, lo, 0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      [hi, lo] = step(hi, lo, 0xe0 | (code >> 12));
      [hi, lo] = step(hi, lo, 0x80 | ((code >> 6) & 0x3f));
      [hi, lo] = step(hi, lo, 0x80 | (code & 0x3f));
    } else {
      [hi, lo] = step(hi, lo, 0xf0 | (code >> 18));
      [hi, lo] = step(hi, lo, 0x80 | ((code >> 12) & 0x3f));
      [hi, lo] = step(hi, lo, 0x80 | ((code >> 6) & 0x3f));
      [hi, lo] = step(hi, lo, 0x80 | (code & 0x3f));
    }
  }
  return hex8(hi) + hex8(lo);
}

function step(hi: number, lo: number, byte: number): [number, number] {
  lo ^= byte;
  const product = (lo >>> 0) * 0x1b3;
  return [(Math.imul(hi, 0x1b3) + Math.floor(product / 0x100000000) + (lo << 8)) | 0, product | 0];
}

function hex8(value: number): string {
  return (value >>> 0).toString(16).padStart(8, '0');
}
