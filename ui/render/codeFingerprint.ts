// A short name for a diagram's source in messages and logs, so that a user
// and a log can tell diagrams apart. Not a cache key: the host keys its
// cache itself.

/** FNV-1a 32-bit over the UTF-16 code units of `source`, as 8 lower-case hexadecimal digits. */
export function codeFingerprint(source: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < source.length; i++) {
    hash ^= source.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0).toString(16).padStart(8, '0');
}
