// "Delete the whole structure": the target grows to an enclosing node that is
// itself wholly among the hits, then goes with collapse.
import type { Transaction } from '@tiptap/pm/state';
import type { DeleteConflict, HighlightRange } from './deleteConflict';
import { deleteWithCollapse } from './deleteWithCollapse';

const MAX_WIDENINGS = 16;

/** Whether the hits, taken by their start, cover [from, to) without a gap, starting at `from`. */
function hitsCover(hits: readonly HighlightRange[], from: number, to: number): boolean {
  let reached = from;
  for (const hit of [...hits].sort((a, b) => a.from - b.from)) {
    if (hit.to <= reached) continue;
    if (hit.from > reached) return false;
    reached = hit.to;
    if (reached >= to) return true;
  }
  return reached >= to;
}

export function widenedTarget(tr: Transaction, conflict: DeleteConflict, target: HighlightRange): HighlightRange {
  let range = { from: target.from, to: target.to };
  for (let round = 0; round < MAX_WIDENINGS; round++) {
    const $from = tr.doc.resolve(range.from);
    if ($from.depth === 0) break;
    const parent = { from: $from.before(), to: $from.after() };
    if (parent.to - parent.from <= range.to - range.from) break;
    if (!hitsCover(conflict.ranges, parent.from, parent.to)) break;
    range = parent;
  }
  return range;
}

export function deleteEntire(tr: Transaction, conflict: DeleteConflict, target: HighlightRange): boolean {
  const range = widenedTarget(tr, conflict, target);
  return deleteWithCollapse(tr, range.from, range.to);
}
