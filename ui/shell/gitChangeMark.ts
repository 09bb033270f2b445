// Which Git change marks a file or folder shown in the sidebar.
import type { GitChange } from '../host/commands';
import { changeLetter } from './gitChanges';
import { toSlashes } from './paths';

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
