// Replacing some top-level blocks of a large document in one step. Replacing
// them one by one would copy an undrawn container's blocks once per change
// inside it, and give the plugins that look at every step (the folding of
// far blocks, the code blocks' labels, the delete guard) one step per block;
// one step over the stretch from the first changed block to the last, with
// every other block the same node, costs one copy.
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { DEFERRED_BLOCKS } from './deferredBlocks';

/**
 * Puts into `tr` (whose document is `doc`) the blocks `replaced` gives for
 * each top-level block, drawn or not (the block itself where it stays), as
 * one step; the stretch's start, or null when no block changed.
 */
export function replaceChangedStretch(tr: Transaction, doc: PMNode, replaced: (block: PMNode, pos: number) => PMNode): number | null {
  const top: PMNode[] = [];
  let first = -1;
  let last = -1;
  doc.forEach((node, offset, index) => {
    let next = replaced(node, offset);
    if (node.type.name === DEFERRED_BLOCKS) {
      const children: PMNode[] = [];
      let changed = false;
      node.forEach((block, inner) => {
        const replacement = replaced(block, offset + 1 + inner);
        changed ||= replacement !== block;
        children.push(replacement);
      });
      if (changed) next = node.copy(Fragment.fromArray(children));
    }
    if (next !== node) {
      if (first < 0) first = index;
      last = index;
    }
    top.push(next);
  });
  if (first < 0) return null;
  let from = 0;
  for (let index = 0; index < first; index += 1) from += doc.child(index).nodeSize;
  let to = from;
  for (let index = first; index <= last; index += 1) to += doc.child(index).nodeSize;
  tr.replaceWith(from, to, top.slice(first, last + 1));
  return from;
}
