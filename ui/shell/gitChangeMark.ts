// The one-character letter of a Git change, and which change marks a file
// shown in the sidebar.
import type { GitChange } from '../host/commands';
import { toSlashes } from './paths';

const LETTERS: Readonly<Record<string, string>> = {
  '?': '新',
  M: '改',
  A: '加',
  D: '删',
  R: '改',
  C: '复',
  T: '改',
  U: '冲',
};

/** The letter of a short status code, looked up by its first character. */
export function changeLetter(status: string): string {
  return LETTERS[status.trim().charAt(0)] ?? '±';
}

/**
 * The letter of the first change naming `path`, or null. Change paths are
 * relative to the repository, so a change names a file when the two agree or
 * the file's path ends with a slash and the change's path.
 */
export function gitMarkFor(path: string, changes: readonly GitChange[] | null | undefined): string | null {
  if (!changes || changes.length === 0) return null;
  const file = toSlashes(path);
  const change = changes.find((entry) => {
    const relative = toSlashes(entry.path);
    return file === relative || file.endsWith(`/${relative}`);
  });
  return change ? changeLetter(change.status) : null;
}
