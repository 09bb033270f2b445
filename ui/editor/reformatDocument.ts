// Reformatting the open document on request; `codec/write/reformat.ts` finds
// what changes. The changed top-level blocks, drawn or not, are replaced in one
// step by the blocks read from the reformatted text, whose stored sources write
// exactly that text; an undo puts the old nodes back, whose stored sources
// write the old bytes. The blocks that do not change stay the very same nodes.
import { closeHistory } from '@tiptap/pm/history';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { reformatBlocks, type ReformattedBlock } from '../codec/write/reformat';
import { forEachBlock } from './deferredBlocks';
import { replaceChangedStretch } from './changedStretch';
import { markInternal } from './internalChange';
import { blockJSON } from './markdownPieces';
import { UNREAD_SOURCE } from './unreadSource';

export interface ReformatPlan {
  /** The blocks that change, in order, with their Markdown before and after. */
  readonly changed: readonly ReformattedBlock[];
  /** The document's top-level blocks the plan was made for, in order. */
  readonly nodes: readonly PMNode[];
  /** Each node that changes and the node that takes its place. */
  readonly replacements: ReadonlyMap<PMNode, PMNode>;
}

/** The document's top-level blocks, drawn or not, and their JSON as the writer takes it; null while part of the file is still unread. */
export function reformatInput(state: EditorState): { nodes: PMNode[]; blocks: unknown[] } | null {
  const nodes: PMNode[] = [];
  forEachBlock(state.doc, (node) => nodes.push(node));
  if (nodes.some((node) => node.type.name === UNREAD_SOURCE)) return null;
  return { nodes, blocks: nodes.map(blockJSON) };
}

/** The plan that puts `changed` (found for `nodes`) in place. */
export function reformatPlan(schema: Schema, nodes: readonly PMNode[], changed: readonly ReformattedBlock[]): ReformatPlan {
  const replacements = new Map<PMNode, PMNode>();
  for (const { index, block } of changed) replacements.set(nodes[index], schema.nodeFromJSON(block));
  return { changed, nodes, replacements };
}

/** The reformatting of `state`'s document, worked out here and now; null while part of the file is still unread. */
export function planReformat(state: EditorState): ReformatPlan | null {
  const input = reformatInput(state);
  return input && reformatPlan(state.schema, input.nodes, reformatBlocks(input.blocks).changed);
}

/**
 * The transaction that puts `plan` in place as one undo step: the stretch of
 * top-level nodes from the first changed one to the last replaced at once.
 * Null when nothing changes or the document's blocks are no longer those the
 * plan was made for.
 */
export function applyReformat(state: EditorState, plan: ReformatPlan): Transaction | null {
  const { doc } = state;
  if (!sameBlocks(doc, plan.nodes)) return null;
  const selectionFrom = state.selection.from;
  let selectionAt = selectionFrom;
  const replaced = (node: PMNode, pos: number): PMNode => {
    const next = plan.replacements.get(node);
    if (!next) return node;
    const end = pos + node.nodeSize;
    // The cursor keeps its place in the text: moved by the blocks changed
    // before it, at the start of its own block when that one changes.
    if (end <= selectionFrom) selectionAt += next.nodeSize - node.nodeSize;
    else if (pos <= selectionFrom) selectionAt += pos + 1 - selectionFrom;
    return next;
  };
  const tr = state.tr;
  if (replaceChangedStretch(tr, doc, replaced) === null) return null;
  const at = Math.max(0, Math.min(tr.doc.content.size, selectionAt));
  tr.setSelection(TextSelection.near(tr.doc.resolve(at)));
  // Its own undo step, never merged with typing just before; the delete
  // guard has nothing to ask about blocks that keep their meaning.
  return markInternal(closeHistory(tr));
}

/** Whether `plan` was made for the blocks `state`'s document holds. */
export function planApplies(state: EditorState, plan: ReformatPlan): boolean {
  return sameBlocks(state.doc, plan.nodes);
}

function sameBlocks(doc: PMNode, nodes: readonly PMNode[]): boolean {
  let index = 0;
  let same = true;
  forEachBlock(doc, (node) => {
    same &&= nodes[index] === node;
    index += 1;
  });
  return same && index === nodes.length;
}
