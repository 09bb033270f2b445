// How the panel and the tree show Git changes: a one-character letter per
// status code, and a diff cut into coloured rows.

const LETTERS: Record<string, string> = { '?': '新', M: '改', A: '加', D: '删', R: '改', C: '复', T: '改', U: '冲' };

/** The change letter of a status code (its first character after trimming). */
export function changeLetter(status: string): string {
  return LETTERS[status.trim().charAt(0)] ?? '±';
}

/** At most this many diff lines are drawn. */
export const MAX_DIFF_LINES = 2000;

export type DiffLineKind = 'file' | 'hunk' | 'added' | 'removed' | 'plain';

export interface DiffRows {
  rows: { text: string; kind: DiffLineKind }[];
  /** True when the diff had more lines than are drawn. */
  cut: boolean;
}

function kindOf(line: string): DiffLineKind {
  if (line.startsWith('+++') || line.startsWith('---')) return 'file';
  if (line.startsWith('@@')) return 'hunk';
  if (line.startsWith('+')) return 'added';
  if (line.startsWith('-')) return 'removed';
  return 'plain';
}

export function diffRows(diff: string): DiffRows {
  if (diff === '') return { rows: [], cut: false };
  const lines = diff.replace(/\n$/, '').split('\n');
  const shown = lines.slice(0, MAX_DIFF_LINES);
  // An empty line keeps its height as one space.
  return { rows: shown.map((line) => ({ text: line === '' ? ' ' : line, kind: kindOf(line) })), cut: lines.length > MAX_DIFF_LINES };
}
