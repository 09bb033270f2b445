// Putting the parts of a large file's reading into the editor as they arrive.
// The first part holds unread blocks for the text not read yet; each later
// step replaces the start of one with the blocks read there, undrawn, and a
// revision replaces blocks read before with the same blocks read again once
// every definition is known, or replaces a piece kept as source with the
// blocks it holds once it was read again. None of this is an edit: the transactions stay
// out of the undo history and push nothing to the session, and a block the
// user has changed is never replaced (a revision that would have to is left
// out: the block keeps what the user made of it).
import { Fragment, type Node as PMNode, type NodeType, type Schema } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { JsonNode } from '../codec';
import type { KeptPieceRead } from '../codec/read/keptPieceAgain';
import type { ReadPart, ReadRevision, ReadStep } from '../codec/read/progressiveRead';
import { messages } from '../codec/read/diagnostics';
import { DEFERRED_BLOCKS, DEFERRED_PER_CONTAINER, containerAttrs, drawing } from './deferredBlocks';
import { UNREAD_SOURCE } from './unreadSource';

/** Where in the text each block the reading made starts; blocks since changed are not in it. */
export type ReadOrigins = WeakMap<PMNode, number>;

/** The editor's nodes of `part`'s blocks, unread ones holding their text; each read block's origin is noted. */
export function nodesOfPart(schema: Schema, text: string, part: Pick<ReadPart, 'blocks' | 'starts'>, origins: ReadOrigins): PMNode[] {
  return part.blocks.map((json, index) => {
    const node = schema.nodeFromJSON(withUnreadText(json, text));
    const start = part.starts[index];
    if (start !== undefined) origins.set(node, start);
    return node;
  });
}

function withUnreadText(json: JsonNode, text: string): JsonNode {
  if (json.type !== UNREAD_SOURCE) return json;
  const from = Number(json.attrs?.readFrom);
  const to = Number(json.attrs?.readTo);
  return { ...json, attrs: { ...json.attrs, source: text.slice(from, to) } };
}

/**
 * The transaction that puts `step` in place of its unread block: the blocks
 * read, undrawn, between what is still unread before and after them; null
 * when that block is gone (the user deleted it).
 */
export function applyReadStep(state: EditorState, step: ReadStep, text: string, origins: ReadOrigins): Transaction | null {
  const found = unreadBlockAt(state.doc, step.from);
  if (!found) return null;
  const nodes = nodesOfPart(state.schema, text, step, origins);
  const isUnread = (node: PMNode | undefined) => node?.type.name === UNREAD_SOURCE;
  const unreadBefore = isUnread(nodes[0]) ? nodes.shift()! : null;
  const unreadAfter = isUnread(nodes[nodes.length - 1]) ? nodes.pop()! : null;
  if (nodes.length === 0) return null;
  const tr = state.tr;
  let from = found.pos;
  // Joined to an undrawn container just before while it has room, so containers do not pile up.
  const before = unreadBefore ? null : state.doc.resolve(from).nodeBefore;
  const joined = before !== null && before.type.name === DEFERRED_BLOCKS && before.content.size < DEFERRED_PER_CONTAINER;
  if (joined) from -= before.nodeSize;
  const read = joined ? [...childrenOf(before), ...nodes] : nodes;
  const containers = containersOf(state.schema.nodes[DEFERRED_BLOCKS], read);
  const replacement = [...(unreadBefore ? [unreadBefore] : []), ...containers, ...(unreadAfter ? [unreadAfter] : [])];
  tr.replaceWith(from, found.pos + found.node.nodeSize, replacement);
  // What now follows the block before: the unread block left before, or the first block read.
  const first = unreadBefore ?? nodes[0];
  const firstPos = positionWithin(tr.doc, from, first);
  if (firstPos !== null) renameInPrevious(tr, firstPos, identityOf(found.node), identityOf(first), origins);
  return drawing(tr);
}

/**
 * The transaction that applies `revisions` (in the order given, each the
 * blocks of a range read again), skipping any whose blocks the user changed;
 * null when none applies.
 */
export function applyReadRevisions(state: EditorState, revisions: ReadRevision[], text: string, origins: ReadOrigins): Transaction | null {
  const tr = state.tr;
  let applied = false;
  for (const revision of revisions) {
    const old = readBlocksWithin(tr.doc, revision.from, revision.to, origins);
    if (old.length === 0 || old.length !== revision.readBefore || !unchangedRun(tr.doc, old)) continue;
    const nodes = nodesOfPart(state.schema, text, revision, origins);
    if (old.length === nodes.length) {
      // A run of siblings at a time: replacing blocks one by one inside a
      // container would copy all its blocks for each of them.
      for (const run of siblingRuns(old).reverse()) {
        const last = old[run.end - 1];
        tr.replaceWith(old[run.start].pos, last.pos + last.node.nodeSize, nodes.slice(run.start, run.end));
      }
    } else if (siblings(old)) {
      // Read again as other blocks (a piece that ran on into the next): replaced as a whole.
      const last = old[old.length - 1];
      tr.replaceWith(old[0].pos, last.pos + last.node.nodeSize, nodes);
    } else {
      continue;
    }
    renameInPrevious(tr, old[0].pos, identityOf(old[0].node), identityOf(nodes[0]), origins);
    applied = true;
  }
  return applied ? drawing(tr) : null;
}

/** The load's diagnostics once a piece kept as source was read again: its own instead of the one that kept it. */
export function diagnosticsAfterKeptRead(diagnostics: readonly string[], read: KeptPieceRead): string[] {
  const kept = diagnostics.indexOf(messages.keptSlowSource);
  const rest = kept < 0 ? [...diagnostics] : [...diagnostics.slice(0, kept), ...diagnostics.slice(kept + 1)];
  return [...rest, ...read.diagnostics];
}

/**
 * Whether `run` holds every block between its first and its last: none was
 * added among them. With all the blocks read there found, none was changed
 * or removed either.
 */
function unchangedRun(doc: PMNode, run: { pos: number; node: PMNode }[]): boolean {
  const first = run[0].pos;
  const last = run[run.length - 1];
  let blocks = 0;
  doc.forEach((node, offset) => {
    if (node.type.name !== DEFERRED_BLOCKS) {
      if (offset >= first && offset <= last.pos) blocks++;
      return;
    }
    node.forEach((_child, childOffset) => {
      const pos = offset + 1 + childOffset;
      if (pos >= first && pos <= last.pos) blocks++;
    });
  });
  return blocks === run.length;
}

/** The index ranges of `blocks` whose members follow one another in one parent. */
function siblingRuns(blocks: { pos: number; node: PMNode }[]): { start: number; end: number }[] {
  const runs: { start: number; end: number }[] = [];
  blocks.forEach((block, index) => {
    const previous = blocks[index - 1];
    if (previous && previous.pos + previous.node.nodeSize === block.pos) runs[runs.length - 1].end = index + 1;
    else runs.push({ start: index, end: index + 1 });
  });
  return runs;
}

/** Whether the blocks of `run` follow one another in one parent. */
function siblings(run: { pos: number; node: PMNode }[]): boolean {
  return run.every((block, index) => index === 0 || run[index - 1].pos + run[index - 1].node.nodeSize === block.pos);
}

/** Where `target`, a top-level block drawn or not, sits from `from` on; null when it is not there. */
function positionWithin(doc: PMNode, from: number, target: PMNode): number | null {
  let found: number | null = null;
  doc.nodesBetween(from, doc.content.size, (node, pos) => {
    if (found !== null) return false;
    if (node === target) found = pos;
    return node.type.name === DEFERRED_BLOCKS;
  });
  return found;
}

/** Undrawn containers holding `blocks` in order, none over the size a container may have. */
function containersOf(type: NodeType, blocks: PMNode[]): PMNode[] {
  const containers: PMNode[] = [];
  let start = 0;
  let size = 0;
  blocks.forEach((block, index) => {
    if (index > start && size + block.nodeSize > DEFERRED_PER_CONTAINER) {
      containers.push(type.create(containerAttrs(), Fragment.fromArray(blocks.slice(start, index))));
      start = index;
      size = 0;
    }
    size += block.nodeSize;
  });
  containers.push(type.create(containerAttrs(), Fragment.fromArray(blocks.slice(start))));
  return containers;
}

function unreadBlockAt(doc: PMNode, readFrom: number): { pos: number; node: PMNode } | null {
  let found: { pos: number; node: PMNode } | null = null;
  doc.forEach((node, offset) => {
    if (!found && node.type.name === UNREAD_SOURCE && node.attrs.readFrom === readFrom) found = { pos: offset, node };
  });
  return found;
}

/** The blocks the reading made whose source starts within `from`–`to`, drawn or not, in order. */
function readBlocksWithin(doc: PMNode, from: number, to: number, origins: ReadOrigins): { pos: number; node: PMNode }[] {
  const found: { pos: number; node: PMNode }[] = [];
  const visit = (node: PMNode, pos: number) => {
    const origin = origins.get(node);
    if (origin !== undefined && origin >= from && origin < to) found.push({ pos, node });
  };
  doc.forEach((node, offset) => {
    if (node.type.name !== DEFERRED_BLOCKS) return visit(node, offset);
    node.forEach((child, childOffset) => visit(child, offset + 1 + childOffset));
  });
  return found;
}

/**
 * The block before `pos` named the block at `pos` as what followed it in the
 * file; now another block read from the same place follows it.
 */
function renameInPrevious(tr: Transaction, pos: number, oldIdentity: string | null, newIdentity: string | null, origins: ReadOrigins): void {
  if (oldIdentity === null || newIdentity === null || oldIdentity === newIdentity) return;
  const previous = blockBefore(tr.doc, pos);
  if (!previous || previous.node.attrs.sourceNext !== oldIdentity) return;
  tr.setNodeMarkup(previous.pos, undefined, { ...previous.node.attrs, sourceNext: newIdentity });
  const renamed = tr.doc.nodeAt(previous.pos);
  const origin = origins.get(previous.node);
  if (renamed && origin !== undefined) origins.set(renamed, origin);
}

/** The top-level block before `pos`, looking into undrawn containers. */
function blockBefore(doc: PMNode, pos: number): { pos: number; node: PMNode } | null {
  const $pos = doc.resolve(pos);
  if ($pos.depth > 0) return $pos.index() === 0 ? blockBefore(doc, $pos.before()) : nodeBefore($pos.nodeBefore!, pos);
  const before = $pos.nodeBefore;
  if (!before) return null;
  if (before.type.name === DEFERRED_BLOCKS && before.lastChild) {
    return { pos: pos - 1 - before.lastChild.nodeSize, node: before.lastChild };
  }
  return nodeBefore(before, pos);
}

function nodeBefore(node: PMNode, pos: number): { pos: number; node: PMNode } {
  return { pos: pos - node.nodeSize, node };
}

/** What a `sourceNext` holds for a block read from the file. */
function identityOf(node: PMNode): string | null {
  const { source, sourceHash } = node.attrs;
  return typeof source === 'string' && typeof sourceHash === 'string' ? `${sourceHash}:${source.length}` : null;
}

function childrenOf(node: PMNode): PMNode[] {
  const list: PMNode[] = [];
  node.forEach((child) => list.push(child));
  return list;
}
