// Paths stay plain strings in the host's native form; these helpers are the
// page's one way of comparing and composing them, for POSIX and Windows
// forms alike.

/** Every backslash replaced by a slash; two paths name one file when these agree. */
export function toSlashes(path: string): string {
  return path.replace(/\\/g, '/');
}

export function samePath(a: string | null | undefined, b: string | null | undefined): boolean {
  return a != null && b != null && toSlashes(a) === toSlashes(b);
}

export function isAbsolutePath(path: string): boolean {
  if (path === '') return false;
  if (path.startsWith('/') || path.startsWith('\\')) return true;
  return /^[A-Za-z]:[\\/]/.test(path);
}

function stripTrailingSeparators(path: string): string {
  return path.replace(/[\\/]+$/, '');
}

export function baseName(path: string): string {
  const trimmed = stripTrailingSeparators(path);
  if (trimmed === '') return toSlashes(path);
  const cut = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
  return trimmed.slice(cut + 1);
}

export function parentDir(path: string): string {
  const trimmed = stripTrailingSeparators(path);
  const cut = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
  if (cut < 0) return '';
  if (cut === 0) return trimmed[0];
  const parent = trimmed.slice(0, cut);
  return /^[A-Za-z]:$/.test(parent) ? `${parent}/` : parent;
}

export function joinPath(base: string, child: string): string {
  if (base === '') return child;
  if (child === '') return base;
  if (isAbsolutePath(child)) return child;
  const separator = base.includes('\\') && !base.includes('/') ? '\\' : '/';
  return stripTrailingSeparators(base) + separator + child.replace(/^[\\/]+/, '');
}
