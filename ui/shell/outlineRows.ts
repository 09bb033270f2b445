// The outline's tree, drawn as rows: each heading under the nearest heading
// of a higher level before it, whatever levels lie between (a level 3 under
// a level 1 is one step deeper, not two).
import type { HeadingEntry } from '../editor/outline/headingList';

export interface OutlineRow {
  /** The heading's index in the document's list. */
  readonly index: number;
  readonly level: number;
  readonly text: string;
  /** Steps below the top of the tree. */
  readonly depth: number;
  /** Names the heading across edits elsewhere, for its collapsed state. */
  readonly key: string;
  readonly hasChildren: boolean;
  readonly collapsed: boolean;
}

/**
 * A key per heading that stays with it while other headings come and go:
 * its level and text, and how many headings of the same level and text
 * come before it.
 */
export function headingKeys(entries: readonly HeadingEntry[]): string[] {
  const seen = new Map<string, number>();
  return entries.map((entry) => {
    const base = `${entry.level}\u0000${entry.text}`;
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    return `${base}\u0000${count}`;
  });
}

/** The rows shown: every heading except those under a collapsed one. */
export function outlineRows(entries: readonly HeadingEntry[], collapsed: ReadonlySet<string>): OutlineRow[] {
  const keys = headingKeys(entries);
  const rows: OutlineRow[] = [];
  const parents: number[] = [];
  // Below a collapsed heading, everything deeper than its level is hidden.
  let hiddenBelow = Infinity;
  entries.forEach((entry, index) => {
    while (parents.length > 0 && parents[parents.length - 1] >= entry.level) parents.pop();
    const depth = parents.length;
    parents.push(entry.level);
    if (entry.level > hiddenBelow) return;
    hiddenBelow = Infinity;
    const hasChildren = index + 1 < entries.length && entries[index + 1].level > entry.level;
    const isCollapsed = hasChildren && collapsed.has(keys[index]);
    if (isCollapsed) hiddenBelow = entry.level;
    rows.push({ index, level: entry.level, text: entry.text, depth, key: keys[index], hasChildren, collapsed: isCollapsed });
  });
  return rows;
}

/** The row to mark for heading `current`: its own, or the collapsed one it is hidden under; -1 for none. */
export function rowOfHeading(rows: readonly OutlineRow[], current: number): number {
  if (current < 0) return -1;
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (rows[middle].index <= current) low = middle + 1;
    else high = middle;
  }
  return low - 1;
}
