// Drawing a large document whole costs seconds, and in this engine every
// keystroke then pays a layout that grows with the drawn document. So the
// blocks far from the start are kept in the document but not drawn: they sit
// inside a `deferredBlocks` container whose view shows an empty area of about
// their height. When the area comes within a couple of screens of the
// viewport, the blocks around the visible part of it are put back into the
// document's top level and drawn. The blocks are the very nodes the reading
// made, so the Markdown written while some are still deferred is the Markdown
// written after all are drawn. Drawing steps are kept out of the undo history
// and are no edits: they push nothing to the session. Far blocks that no undo
// can reach are folded back (`foldFarBlocks.ts`), so the drawn part stays small.
import { Node } from '@tiptap/core';
import { Fragment, type Node as PMNode, type NodeType } from '@tiptap/pm/model';
import { Plugin, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { EditorView, NodeView } from '@tiptap/pm/view';
import { foldFarBlocks } from './foldFarBlocks';
import { scrollParent, viewportMiddleWithin } from './viewAnchor';

export const DEFERRED_BLOCKS = 'deferredBlocks';

/** Marks transactions that only change which blocks are drawn. */
export const DRAWING_META = 'qvDrawing';

/** Documents smaller than this (in ProseMirror positions, about characters) are drawn whole. */
export const DRAW_WHOLE_BELOW = 96_000;
/** How much is drawn at the start of a large document, and at each step. */
const DRAWN_AT_START = 24_000;
const DRAWN_PER_STEP = 16_000;
/**
 * The most one container holds. After every change the table plugin compares
 * a changed container's blocks with the old ones index by index, at a cost
 * that grows with the square of their number when blocks leave its front.
 */
export const DEFERRED_PER_CONTAINER = 128_000;
/** The last blocks stay drawn, so the end of the file is where the cursor can go. */
const DRAWN_AT_END = 4;
/** How far outside the viewport an undrawn area starts to be drawn. */
const DRAW_AHEAD = '150% 0px';

export const DeferredBlocks = Node.create({
  name: DEFERRED_BLOCKS,
  // Its key guard must see Backspace and Delete before the editing keys do.
  priority: 1000,
  group: 'block',
  content: 'block+',
  atom: true,
  selectable: false,
  draggable: false,

  addAttributes() {
    // Every container is made with its own serial number. The table plugin's
    // check after each change compares old and new top-level children index by
    // index, and where children of equal markup are misaligned (after a fold)
    // it compares their contents too, at a cost that grows with the square of
    // their block count; containers of unequal markup are only walked.
    return { serial: { default: null, rendered: false } };
  },

  // Never made from pasted HTML: a copy carries the blocks themselves.
  parseHTML() {
    return [];
  },

  renderHTML() {
    return ['div', { 'data-type': DEFERRED_BLOCKS }, 0];
  },

  addNodeView() {
    return ({ node, view, getPos }) => new DeferredBlocksView(node, view, getPos as () => number | undefined);
  },

  addProseMirrorPlugins() {
    return [drawBeforeJoining, foldFarBlocks];
  },
});

/**
 * Backspace at the start of a block, or Delete at its end, treats an undrawn
 * neighbour as one atom and would delete all of it. The neighbouring blocks
 * are drawn first, so the key joins or deletes exactly what it would in a
 * document drawn whole.
 */
const drawBeforeJoining = new Plugin({
  props: {
    handleKeyDown(view, event) {
      if (event.key !== 'Backspace' && event.key !== 'Delete') return false;
      const pos = neighbourContainer(view.state, event.key === 'Backspace' ? 'before' : 'after');
      if (pos === null) return false;
      const tr = drawDeferredAt(view.state, pos, event.key === 'Backspace' ? 1 : 0);
      if (tr) view.dispatch(tr);
      return false;
    },
  },
});

/** The position of the undrawn container the cursor touches across its top-level block's edge, if any. */
function neighbourContainer(state: EditorState, side: 'before' | 'after'): number | null {
  const { $from, empty } = state.selection;
  if (!empty || $from.depth < 1) return null;
  for (let depth = $from.depth; depth >= 1; depth -= 1) {
    const atEdge = side === 'before' ? $from.index(depth) === 0 : $from.index(depth) === $from.node(depth).childCount - 1;
    if (depth < $from.depth && !atEdge) return null;
  }
  if (side === 'before' ? $from.parentOffset !== 0 : $from.parentOffset !== $from.parent.content.size) return null;
  const edge = state.doc.resolve(side === 'before' ? $from.before(1) : $from.after(1));
  const neighbour = side === 'before' ? edge.nodeBefore : edge.nodeAfter;
  if (!neighbour || neighbour.type.name !== DEFERRED_BLOCKS) return null;
  return side === 'before' ? edge.pos - neighbour.nodeSize : edge.pos;
}

/**
 * `doc` with the blocks between the first stretch and the last few moved into
 * deferred containers; a small document as it is.
 */
export function deferFarBlocks(doc: PMNode): PMNode {
  const type = doc.type.schema.nodes[DEFERRED_BLOCKS];
  if (!type || doc.content.size < DRAW_WHOLE_BELOW) return doc;
  const drawn = countWithin(doc.content, 0, DRAWN_AT_START);
  const tailStart = Math.max(drawn, doc.childCount - DRAWN_AT_END);
  if (tailStart - drawn < 2) return doc;
  const blocks = children(doc.content);
  const deferred: PMNode[] = [];
  for (let from = drawn; from < tailStart; ) {
    const to = Math.min(tailStart, countWithin(doc.content, from, DEFERRED_PER_CONTAINER));
    deferred.push(deferredContainer(type, blocks.slice(from, to)));
    from = to;
  }
  return doc.copy(Fragment.fromArray([...blocks.slice(0, drawn), ...deferred, ...blocks.slice(tailStart)]));
}

/**
 * A transaction that draws the blocks of the container at `pos` around its
 * `fraction` (0 its start, 1 its end), or null when nothing is deferred there.
 */
export function drawDeferredAt(state: EditorState, pos: number, fraction: number): Transaction | null {
  const container = state.doc.nodeAt(pos);
  if (!container || container.type.name !== DEFERRED_BLOCKS) return null;
  const blocks = children(container.content);
  const around = Math.min(blocks.length - 1, Math.floor(Math.max(0, Math.min(1, fraction)) * blocks.length));
  // The step reaches back a little, so the drawn part starts above the visible one.
  let from = around;
  let size = 0;
  while (from > 0 && size < DRAWN_PER_STEP / 4) size += blocks[--from].nodeSize;
  const to = Math.max(from + 1, countWithin(container.content, from, DRAWN_PER_STEP));
  const type = container.type;
  const pieces: PMNode[] = [];
  // The part before keeps the container's markup: its blocks stay where they were.
  if (from > 0) pieces.push(type.create(container.attrs, Fragment.fromArray(blocks.slice(0, from))));
  pieces.push(...blocks.slice(from, to));
  if (to < blocks.length) pieces.push(deferredContainer(type, blocks.slice(to)));
  const tr = state.tr.replaceWith(pos, pos + container.nodeSize, pieces);
  return drawing(tr);
}

/** A transaction that draws every deferred block, or null when none is deferred. */
export function drawAllDeferred(state: EditorState): Transaction | null {
  const containers: { pos: number; node: PMNode }[] = [];
  state.doc.forEach((node, offset) => {
    if (node.type.name === DEFERRED_BLOCKS) containers.push({ pos: offset, node });
  });
  if (containers.length === 0) return null;
  const tr = state.tr;
  for (const { pos, node } of containers.reverse()) tr.replaceWith(pos, pos + node.nodeSize, node.content);
  return drawing(tr);
}

/** Marks `tr` as a drawing step: no undo step, no edit, nothing typed to turn into links. */
export function drawing(tr: Transaction): Transaction {
  return tr.setMeta('addToHistory', false).setMeta(DRAWING_META, true).setMeta('preventAutolink', true);
}

let serials = 0;

/** The attributes of a new container: a serial number no other container has. */
export function containerAttrs(): { serial: number } {
  serials += 1;
  return { serial: serials };
}

function deferredContainer(type: NodeType, blocks: readonly PMNode[]): PMNode {
  return type.create(containerAttrs(), Fragment.fromArray(blocks as PMNode[]));
}

/** Calls `visit` for each top-level block in document order, deferred ones included. */
export function forEachBlock(doc: PMNode, visit: (block: PMNode) => void): void {
  doc.forEach((node) => {
    if (node.type.name === DEFERRED_BLOCKS) node.forEach(visit);
    else visit(node);
  });
}

function children(fragment: Fragment): PMNode[] {
  const list: PMNode[] = [];
  fragment.forEach((node) => list.push(node));
  return list;
}

/** The index after the blocks from `start` that fit into `budget` positions (at least one). */
function countWithin(fragment: Fragment, start: number, budget: number): number {
  let index = start;
  let size = 0;
  while (index < fragment.childCount && (index === start || size + fragment.child(index).nodeSize <= budget)) {
    size += fragment.child(index).nodeSize;
    index += 1;
  }
  return index;
}

/** About the height the blocks will take when drawn, in em of the document's text. */
function estimatedHeightEm(container: PMNode): number {
  let em = 0;
  container.forEach((block) => {
    em += Math.max(1, Math.ceil(block.content.size / 90)) * 1.7 + 1.2;
  });
  return em;
}

class DeferredBlocksView implements NodeView {
  readonly dom: HTMLElement;
  #node: PMNode;
  #observer: IntersectionObserver | null = null;
  #root: HTMLElement | null = null;
  #scheduled = false;

  constructor(
    node: PMNode,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.#node = node;
    this.dom = document.createElement('div');
    this.dom.className = 'qv-deferred-blocks';
    this.dom.contentEditable = 'false';
    this.dom.dataset.type = DEFERRED_BLOCKS;
    this.#size();
    // Observed once the view is in the page, where its scrolling parent is known.
    queueMicrotask(() => this.#observe());
  }

  update(node: PMNode): boolean {
    if (node.type !== this.#node.type) return false;
    this.#node = node;
    this.#size();
    // Observed afresh: an area still in reach after a step is reported again.
    if (this.#observer) {
      this.#observer.unobserve(this.dom);
      this.#observer.observe(this.dom);
    }
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.#observer?.disconnect();
    this.#observer = null;
  }

  #size(): void {
    this.dom.style.height = `${estimatedHeightEm(this.#node).toFixed(1)}em`;
  }

  #observe(): void {
    if (typeof IntersectionObserver === 'undefined' || !this.dom.isConnected) return;
    this.#root = scrollParent(this.dom);
    this.#observer = new IntersectionObserver(
      (entries) => {
        if (entries[entries.length - 1]?.isIntersecting) this.#drawSoon();
      },
      { root: this.#root, rootMargin: DRAW_AHEAD },
    );
    this.#observer.observe(this.dom);
  }

  /** Draws in the next frame, at most once per frame, where the viewport looks now. */
  #drawSoon(): void {
    if (this.#scheduled) return;
    this.#scheduled = true;
    requestAnimationFrame(() => {
      this.#scheduled = false;
      const pos = this.getPos();
      if (pos === undefined || !this.dom.isConnected) return;
      const tr = drawDeferredAt(this.view.state, pos, viewportMiddleWithin(this.dom, this.#root));
      if (tr) this.view.dispatch(tr);
    });
  }
}
