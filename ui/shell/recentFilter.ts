// Filtering the recent files list by what the user types.
import { baseName } from './paths';

/** The typed filter as it is compared: trimmed and lower-cased. */
export function normaliseFilter(typed: string): string {
  return typed.trim().toLowerCase();
}

/** The entries, in list order, whose base name or full path contains the filter; all for an empty one. */
export function filterRecent(entries: readonly string[], typed: string): string[] {
  const needle = normaliseFilter(typed);
  if (needle === '') return [...entries];
  return entries.filter(
    (entry) => baseName(entry).toLowerCase().includes(needle) || entry.toLowerCase().includes(needle),
  );
}

/** The dialog's subtitle: the list's size, and the matches while a filter is typed. */
export function recentSubtitle(total: number, matches: number, typed: string): string {
  return normaliseFilter(typed) === '' ? `共 ${total} 个` : `共 ${total} 个，匹配 ${matches} 个`;
}
