// The framework keeps every attribute on both halves when it splits a block
// in the middle, so a split top-level block would hand its stored source to
// its second half too. The second half was not read from that text; this
// plugin clears its source once the split is made.
import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { ReplaceStep } from '@tiptap/pm/transform';

/** A step that only cuts the document at one point: an empty, equally open slice and no deletion. */
function splitDepth(step: unknown): number {
  if (!(step instanceof ReplaceStep)) return 0;
  const { from, to, slice } = step as ReplaceStep & { from: number; to: number };
  if (from !== to || slice.openStart === 0 || slice.openStart !== slice.openEnd) return 0;
  return slice.content.size === slice.openStart * 4 ? slice.openStart : 0;
}

/** Positions (in the final document) of top-level blocks that are second halves of a split. */
function secondHalves(tr: Transaction): number[] {
  const found: number[] = [];
  tr.steps.forEach((step, index) => {
    const depth = splitDepth(step);
    if (depth === 0) return;
    const after = tr.docs[index + 1] ?? tr.doc;
    const boundary = (step as ReplaceStep & { from: number }).from + depth;
    if (boundary > after.content.size) return;
    const $boundary = after.resolve(boundary);
    if ($boundary.depth !== 0 || !$boundary.nodeAfter) return;
    const mapped = tr.mapping.slice(index + 1).mapResult(boundary, 1);
    if (!mapped.deleted) found.push(mapped.pos);
  });
  return found;
}

function hasSource(node: PMNode | null | undefined): node is PMNode {
  return !!node && (node.attrs.source != null || node.attrs.sourceHash != null);
}

export const SplitSourceReset = Extension.create({
  name: 'splitSourceReset',

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('splitSourceReset'),
        appendTransaction: (transactions, _oldState, newState) => {
          let positions: number[] = [];
          // A later transaction of the batch may move an earlier split's position on.
          for (const tr of transactions) {
            positions = positions.map((pos) => tr.mapping.map(pos, 1));
            positions.push(...secondHalves(tr));
          }
          const reset = newState.tr;
          for (const pos of new Set(positions)) {
            const node = reset.doc.nodeAt(pos);
            if (!hasSource(node)) continue;
            reset.setNodeMarkup(pos, undefined, { ...node.attrs, source: null, sourceHash: null });
          }
          return reset.docChanged ? reset : null;
        },
      }),
    ];
  },
});
