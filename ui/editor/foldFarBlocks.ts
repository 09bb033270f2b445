// Drawing blocks as the viewport comes near is only half of keeping a large
// document light: scrolled through once, a file would stay drawn whole, and
// every later layout (each drawing step, each keystroke's scroll anchoring)
// would pay for all of it. So drawn blocks far from the viewport are folded
// back into `deferredBlocks` containers, the very nodes moved inside, and the
// drawn part stays a few screens long whatever the size of the file.
//
// A fold is no edit and no undo step, so it must never come between the user
// and the history: blocks touched by any change the undo history records are
// never folded, and neither is the block holding the selection, its
// neighbours, or the first and last blocks of the document.
import { NodeRange, type Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { Mapping, Step } from '@tiptap/pm/transform';
import type { EditorView } from '@tiptap/pm/view';
import { DEFERRED_BLOCKS, DEFERRED_PER_CONTAINER, DRAWING_META, containerAttrs, drawing } from './deferredBlocks';
import { scrollParent } from './viewAnchor';
import { UNREAD_SOURCE } from '../codec/read/progressiveRead';

/** How many viewport heights beyond the viewport, above or below, a block must lie to be folded. */
export const FOLD_BEYOND_SCREENS = 5;
/** The first and last blocks stay drawn: Ctrl+Home and Ctrl+End land in them. */
export const KEPT_AT_START = 4;
export const KEPT_AT_END = 4;
/** Fewer far blocks than this, with no container beside them, are not worth a container of their own. */
const LONE_RUN_MIN = 8;
/** The check runs this long after the last scroll event. */
const SCROLL_SETTLE_MS = 300;
/** And this long after a drawing step, even while scrolling goes on. */
const AFTER_DRAWING_MS = 50;

/** Marks the transactions that fold; they are drawing steps too. */
export const FOLD_META = 'qvFold';

/** A stretch of the document, both ends included: a change ending at a block's edge touches it. */
export interface EditedRange {
  readonly from: number;
  readonly to: number;
}

interface FoldPluginState {
  /** Sorted, neither overlapping nor touching. */
  readonly edited: readonly EditedRange[];
  /** Counts drawing steps that were not folds, so the view can check after each. */
  readonly drawings: number;
}

const foldKey = new PluginKey<FoldPluginState>('foldFarBlocks');

/** The stretches changed by transactions the undo history records, mapped to the current document. */
export function editedRanges(state: EditorState): readonly EditedRange[] {
  return foldKey.getState(state)?.edited ?? [];
}

/** Whether the history plugin keeps `tr`'s steps, so that undo or redo may replay them. */
function recordedByHistory(tr: Transaction): boolean {
  if (tr.getMeta('addToHistory') === false) return false;
  const appended = tr.getMeta('appendedTransaction') as Transaction | undefined;
  return !(appended && appended.getMeta('addToHistory') === false);
}

/** The stretch of `doc` (the document before `step`) that `step` changes, marks and attributes included. */
function stepExtent(step: Step, doc: PMNode): EditedRange {
  const fields = step as unknown as { from?: number; to?: number; pos?: number };
  if (typeof fields.from === 'number' && typeof fields.to === 'number') return { from: fields.from, to: fields.to };
  if (typeof fields.pos === 'number') return { from: fields.pos, to: fields.pos + (doc.nodeAt(fields.pos)?.nodeSize ?? 0) };
  return { from: 0, to: doc.content.size };
}

function mapRange(range: EditedRange, mapping: Mapping): EditedRange {
  return { from: mapping.map(range.from, -1), to: mapping.map(range.to, 1) };
}

/** `ranges` sorted and merged where they overlap or touch. */
function normalized(ranges: EditedRange[]): EditedRange[] {
  ranges.sort((a, b) => a.from - b.from);
  const merged: EditedRange[] = [];
  for (const range of ranges) {
    const last = merged[merged.length - 1];
    if (last && range.from <= last.to) merged[merged.length - 1] = { from: last.from, to: Math.max(last.to, range.to) };
    else merged.push(range);
  }
  return merged;
}

function applyTransaction(tr: Transaction, value: FoldPluginState): FoldPluginState {
  const drawings = tr.getMeta(DRAWING_META) && !tr.getMeta(FOLD_META) ? value.drawings + 1 : value.drawings;
  if (!tr.docChanged) return drawings === value.drawings ? value : { ...value, drawings };
  const edited = value.edited.map((range) => mapRange(range, tr.mapping));
  if (recordedByHistory(tr)) {
    tr.steps.forEach((step, index) => edited.push(mapRange(stepExtent(step, tr.docs[index]), tr.mapping.slice(index))));
  }
  return { edited: normalized(edited), drawings };
}

/**
 * For each top-level child of `state.doc`, whether it may be folded: a drawn
 * block (not text still unread), not among the first or last few, not holding the selection nor next
 * to the block that does, and touching no edited range.
 */
export function foldableBlocks(state: EditorState): boolean[] {
  const { doc, selection } = state;
  const edited = editedRanges(state);
  const selectionFirst = doc.resolve(selection.from).index(0) - 1;
  const selectionLast = doc.resolve(selection.to).index(0) + 1;
  const foldable: boolean[] = [];
  let next = 0;
  doc.forEach((node, offset, index) => {
    const end = offset + node.nodeSize;
    while (next < edited.length && edited[next].to < offset) next += 1;
    foldable.push(
      node.type.name !== DEFERRED_BLOCKS &&
        // Text not read yet stays at the top level, where its reading replaces it.
        node.type.name !== UNREAD_SOURCE &&
        index >= KEPT_AT_START &&
        index < doc.childCount - KEPT_AT_END &&
        (index < selectionFirst || index > selectionLast) &&
        !(next < edited.length && edited[next].from <= end),
    );
  });
  return foldable;
}

/**
 * A transaction that folds the top-level blocks for which `far` holds and
 * which `foldableBlocks` allows, each run into containers (joined with a
 * container beside it while that has room), or null when there is nothing to
 * fold. It is kept out of the undo history and changes no Markdown.
 */
export function foldTransaction(state: EditorState, far: (index: number) => boolean): Transaction | null {
  const type = state.schema.nodes[DEFERRED_BLOCKS];
  if (!type) return null;
  const { doc } = state;
  const foldable = foldableBlocks(state);
  const offsets: number[] = [];
  doc.forEach((_node, offset) => offsets.push(offset));
  offsets.push(doc.content.size);
  const isContainer = (index: number) => index >= 0 && index < doc.childCount && doc.child(index).type === type;

  const runs: [number, number][] = [];
  for (let index = 0; index < doc.childCount; index += 1) {
    if (!foldable[index] || !far(index)) continue;
    const last = runs[runs.length - 1];
    if (last && last[1] === index) last[1] = index + 1;
    else runs.push([index, index + 1]);
  }

  const tr = state.tr;
  // From the end, so that the positions of the runs still to fold stay valid.
  for (const [from, to] of runs.reverse()) {
    const before = isContainer(from - 1) ? doc.child(from - 1).content.size : null;
    const after = isContainer(to) ? doc.child(to).content.size : null;
    if (before === null && after === null && to - from < LONE_RUN_MIN) continue;
    const pieces = packed(doc, from, to, before);
    const last = pieces[pieces.length - 1];
    const joinAfter = after !== null && last.size + (last.joinBefore ? before! : 0) + after <= DEFERRED_PER_CONTAINER;
    for (const piece of pieces.reverse()) {
      const start = offsets[piece.from];
      const end = offsets[piece.to];
      // Wrapping, unlike replacing, maps every position inside the run into the container.
      tr.wrap(new NodeRange(tr.doc.resolve(start), tr.doc.resolve(end), 0), [{ type, attrs: containerAttrs() }]);
      if (piece === last && joinAfter) tr.join(end + 2);
      if (piece.joinBefore) tr.join(start);
    }
  }
  if (!tr.docChanged) return null;
  return drawing(tr).setMeta(FOLD_META, true);
}

interface Piece {
  from: number;
  to: number;
  /** The size of its blocks. */
  size: number;
  /** Whether it goes into the container before it. */
  joinBefore: boolean;
}

/**
 * The top-level blocks `from`..`to` of `doc` cut into pieces that fit into a
 * container, the first one filling up the container before them (of size
 * `before`) when there is one with room.
 */
function packed(doc: PMNode, from: number, to: number, before: number | null): Piece[] {
  const pieces: Piece[] = [];
  let room = before === null ? 0 : DEFERRED_PER_CONTAINER - before;
  for (let index = from; index < to; index += 1) {
    const size = doc.child(index).nodeSize;
    const last = pieces[pieces.length - 1];
    if (size > room) {
      pieces.push({ from: index, to: index + 1, size, joinBefore: false });
      room = DEFERRED_PER_CONTAINER - size;
      continue;
    }
    if (last) {
      last.to = index + 1;
      last.size += size;
    } else pieces.push({ from: index, to: index + 1, size, joinBefore: true });
    room -= size;
  }
  return pieces;
}

/**
 * Keeps the ranges that undo can reach, and folds far blocks once scrolling
 * settles and after each drawing step.
 */
export const foldFarBlocks = new Plugin<FoldPluginState>({
  key: foldKey,
  state: {
    init: () => ({ edited: [], drawings: 0 }),
    apply: applyTransaction,
  },
  view: (view) => new FoldCheck(view),
});

class FoldCheck {
  #scroller: HTMLElement | null = null;
  #listening: EventTarget | null = null;
  #settleTimer: ReturnType<typeof setTimeout> | null = null;
  #drawingTimer: ReturnType<typeof setTimeout> | null = null;
  readonly #onScroll = () => {
    if (this.#settleTimer !== null) clearTimeout(this.#settleTimer);
    this.#settleTimer = setTimeout(() => this.#check(), SCROLL_SETTLE_MS);
  };

  constructor(private readonly view: EditorView) {
    // The scrolling parent is known once the editor is in the page.
    queueMicrotask(() => this.#listen());
  }

  update(view: EditorView, previous: EditorState): void {
    if (foldKey.getState(view.state)?.drawings === foldKey.getState(previous)?.drawings) return;
    this.#listen();
    if (this.#drawingTimer === null) this.#drawingTimer = setTimeout(() => this.#check(), AFTER_DRAWING_MS);
  }

  destroy(): void {
    this.#listening?.removeEventListener('scroll', this.#onScroll);
    this.#listening = null;
    this.#clearTimers();
  }

  #listen(): void {
    if (this.#listening || !this.view.dom.isConnected) return;
    this.#scroller = scrollParent(this.view.dom);
    this.#listening = this.#scroller ?? window;
    this.#listening.addEventListener('scroll', this.#onScroll, { passive: true });
  }

  #clearTimers(): void {
    if (this.#settleTimer !== null) clearTimeout(this.#settleTimer);
    if (this.#drawingTimer !== null) clearTimeout(this.#drawingTimer);
    this.#settleTimer = null;
    this.#drawingTimer = null;
  }

  #check(): void {
    this.#clearTimers();
    const { view } = this;
    if (view.isDestroyed || view.composing || !view.dom.isConnected) return;
    const port = this.#scroller?.getBoundingClientRect() ?? { top: 0, bottom: window.innerHeight, height: window.innerHeight };
    if (port.height <= 0) return;
    const reach = FOLD_BEYOND_SCREENS * port.height;
    const { state } = view;
    const foldable = foldableBlocks(state);
    if (!foldable.includes(true)) return;

    // The first block reaching into the viewport holds the visible text in place.
    let anchor: { index: number; dom: Element; top: number } | null = null;
    const far = new Set<number>();
    const { doc } = state;
    for (let index = 0, offset = 0; index < doc.childCount; offset += doc.child(index).nodeSize, index += 1) {
      if (doc.child(index).type.name === DEFERRED_BLOCKS || (anchor && !foldable[index])) continue;
      const dom = view.nodeDOM(offset);
      if (!(dom instanceof Element)) continue;
      const box = dom.getBoundingClientRect();
      if (!anchor && box.bottom > port.top) anchor = { index, dom, top: box.top };
      if (foldable[index] && (box.bottom < port.top - reach || box.top > port.bottom + reach)) far.add(index);
    }
    if (far.size === 0) return;
    // Below the viewport first, then above, each alone: the view keeps the
    // drawn blocks' elements only when one side of them changes at a time.
    const split = anchor?.index ?? doc.childCount;
    const below = foldTransaction(state, (index) => index > split && far.has(index));
    if (below) view.dispatch(below);
    const above = foldTransaction(view.state, (index) => index < split && far.has(index));
    if (!above) return;
    view.dispatch(above);
    this.#keepInPlace(anchor);
  }

  /** Folded blocks above the viewport take the container's estimated height; the visible text must not move. */
  #keepInPlace(anchor: { dom: Element; top: number } | null): void {
    if (!anchor || !anchor.dom.isConnected) return;
    const moved = anchor.dom.getBoundingClientRect().top - anchor.top;
    if (Math.abs(moved) < 1) return;
    if (this.#scroller) this.#scroller.scrollTop += moved;
    else window.scrollBy(0, moved);
  }
}
