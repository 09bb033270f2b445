// Putting another program's change to the open file into the editor as one
// edit: only the blocks it changed are replaced, so the cursor, the scroll
// position and the undo history of every other block stay as they were, and
// one undo brings back what was replaced. Blocks both sides left alone take
// the file's stored source and the text around them, so the editor writes
// the new file byte for byte.
import { closeHistory } from '@tiptap/pm/history';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { JsonNode } from '../codec';
import { SOURCE_KEYS } from '../codec/compare/fileMerge';
import type { MergeConflict, MergeEdit, MergePlan } from '../codec/compare/outsideMerge';
import { DEFERRED_BLOCKS } from './deferredBlocks';

/** `ask`: a conflict is answered, not applied; `mine` / `theirs`: which version a conflicting place keeps. */
export type MergeChoice = 'ask' | 'mine' | 'theirs';

export type OutsideMerge =
  | { kind: 'merged'; markdown: string }
  | { kind: 'conflict'; conflicts: MergeConflict[] }
  /** The document changed while the merge was planned: plan again. */
  | { kind: 'stale' }
  /** No block-by-block merge: the file is still being read, or the texts are too far apart. */
  | { kind: 'unavailable' };

/** Where a top-level block lies: its position and the undrawn container holding it, if any. */
interface Place {
  pos: number;
  container: { node: PMNode; pos: number } | null;
}

/**
 * The places of `written` (top-level blocks in document order, drawn or
 * not); null when one of them is no longer in the document.
 */
function placesOf(doc: PMNode, written: readonly PMNode[]): Place[] | null {
  const places: Place[] = [];
  const visit = (node: PMNode, pos: number, container: Place['container']) => {
    if (node === written[places.length]) places.push({ pos, container });
  };
  doc.forEach((node, offset) => {
    if (node.type.name !== DEFERRED_BLOCKS) return visit(node, offset, null);
    const container = { node, pos: offset };
    node.forEach((child, childOffset) => visit(child, offset + 1 + childOffset, container));
  });
  return places.length === written.length ? places : null;
}

/**
 * The transaction that carries out `plan` on `written` (the blocks it was
 * made for); 'stale' when the document no longer holds them.
 */
export function mergeTransaction(
  state: EditorState,
  written: readonly PMNode[],
  plan: MergePlan<JsonNode>,
  choice: MergeChoice,
): Transaction | 'stale' {
  const places = placesOf(state.doc, written);
  if (!places) return 'stale';
  const tr = closeHistory(state.tr);
  const edits = plan.edits.filter((edit) => !edit.conflict || choice === 'theirs');
  const replaced = new Uint8Array(written.length);
  for (const edit of edits) replaced.fill(1, edit.from, edit.to);
  for (const { index, block } of plan.kept) {
    if (!replaced[index]) takeStoredSource(tr, places[index].pos, written[index], block);
  }
  // From the end, so that the places before each edit still hold.
  for (const edit of [...edits].reverse()) applyEdit(tr, state.schema, written, places, edit);
  // Only stored sources changed: nothing the user could see or would undo.
  if (edits.length === 0) tr.setMeta('addToHistory', false);
  return tr;
}

/** Gives a block both sides left alone the source and surroundings the file now has for it. */
function takeStoredSource(tr: Transaction, pos: number, node: PMNode, block: JsonNode): void {
  const known = node.type.spec.attrs ?? {};
  for (const key of SOURCE_KEYS) {
    const value = block.attrs?.[key] ?? null;
    if (key in known && node.attrs[key] !== value) tr.setNodeAttribute(pos, key, value);
  }
}

function applyEdit(tr: Transaction, schema: Schema, written: readonly PMNode[], places: readonly Place[], edit: MergeEdit<JsonNode>): void {
  const nodes = edit.blocks.map((json) => schema.nodeFromJSON(json));
  if (edit.from === edit.to) {
    tr.insert(insertionPoint(written, places, edit.from), nodes);
    return;
  }
  // The blocks replaced, in runs that share a parent, last run first.
  const runs: { from: number; to: number; container: Place['container'] }[] = [];
  for (let index = edit.from; index < edit.to; index++) {
    const place = places[index];
    const end = place.pos + written[index].nodeSize;
    const last = runs[runs.length - 1];
    if (last && last.container === place.container) last.to = end;
    else runs.push({ from: place.pos, to: end, container: place.container });
  }
  let insertAt = runs[0].from;
  for (const run of [...runs].reverse()) {
    const { container } = run;
    // An undrawn container holds at least one block: one emptied goes whole.
    const whole = container !== null && run.from === container.pos + 1 && run.to === container.pos + container.node.nodeSize - 1;
    const from = whole ? container.pos : run.from;
    tr.delete(from, whole ? container.pos + container.node.nodeSize : run.to);
    if (run === runs[0]) insertAt = from;
  }
  tr.insert(insertAt, nodes);
}

/** Where blocks put before current block `index` go: after the block before it, else before it, else at the start. */
function insertionPoint(written: readonly PMNode[], places: readonly Place[], index: number): number {
  if (index > 0) return places[index - 1].pos + written[index - 1].nodeSize;
  return written.length > 0 ? places[0].pos : 0;
}
