// Reformatting the open document on request; `codec/write/reformat.ts` finds
// what changes. The changed top-level blocks, drawn or not, are replaced in one
// step by the blocks read from the reformatted text, whose stored sources write
// exactly that text; an undo puts the old nodes back, whose stored sources
// write the old bytes. The blocks that do not change stay the very same nodes.
import { closeHistory } from '@tiptap/pm/history';
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { reformatBlocks, type ReformattedBlock } from '../codec/write/reformat';
import { DEFERRED_BLOCKS, forEachBlock } from './deferredBlocks';
import { markInternal } from './internalChange';
import { blockJSON } from './markdownPieces';
import { UNREAD_SOURCE } from './unreadSource';

export interface ReformatPlan {
  /** The blocks that change, in order, with their Markdown before and after. */
  readonly changed: readonly ReformattedBlock[];
  /** Each node that changes and the node that takes its place. */
  readonly replacements: ReadonlyMap<PMNode, PMNode>;
}

/** The reformatting of `state`'s document; null while part of the file is still unread. */
export function planReformat(state: EditorState): ReformatPlan | null {
  const nodes: PMNode[] = [];
  forEachBlock(state.doc, (node) => nodes.push(node));
  if (nodes.some((node) => node.type.name === UNREAD_SOURCE)) return null;
  const { changed } = reformatBlocks(nodes.map(blockJSON));
  const replacements = new Map<PMNode, PMNode>();
  for (const { index, block } of changed) replacements.set(nodes[index], state.schema.nodeFromJSON(block));
  return { changed, replacements };
}

/**
 * The transaction that puts `plan` in place as one undo step: the stretch of
 * top-level nodes from the first changed one to the last replaced at once.
 * Null when nothing changes or a node of the plan is no longer in the
 * document (it changed since the plan was made).
 */
export function applyReformat(state: EditorState, plan: ReformatPlan): Transaction | null {
  const { doc } = state;
  const selectionFrom = state.selection.from;
  let found = 0;
  let selectionAt = selectionFrom;
  const replaced = (node: PMNode, pos: number): PMNode => {
    const next = plan.replacements.get(node);
    if (!next) return node;
    found += 1;
    const end = pos + node.nodeSize;
    // The cursor keeps its place in the text: moved by the blocks changed
    // before it, at the start of its own block when that one changes.
    if (end <= selectionFrom) selectionAt += next.nodeSize - node.nodeSize;
    else if (pos <= selectionFrom) selectionAt += pos + 1 - selectionFrom;
    return next;
  };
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
  if (first < 0 || found !== plan.replacements.size) return null;
  let from = 0;
  for (let index = 0; index < first; index += 1) from += doc.child(index).nodeSize;
  let to = from;
  for (let index = first; index <= last; index += 1) to += doc.child(index).nodeSize;
  const tr = state.tr.replaceWith(from, to, top.slice(first, last + 1));
  const at = Math.max(0, Math.min(tr.doc.content.size, selectionAt));
  tr.setSelection(TextSelection.near(tr.doc.resolve(at)));
  // Its own undo step, never merged with typing just before; the delete
  // guard has nothing to ask about blocks that keep their meaning.
  return markInternal(closeHistory(tr));
}
