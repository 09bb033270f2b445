// Where the reader is in a document, written so that it still means the same
// place when the file is read again in a later run: top-level blocks counted
// in document order (the ones not drawn included), never document positions,
// which depend on which blocks are drawn.
import type { Node as PMNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { DEFERRED_BLOCKS, drawDeferredAt } from './deferredBlocks';
import { scrollParent } from './viewAnchor';
import { holdAtTop } from './outline/goToHeading';

/**
 * The top-level block at the top of the editor and how far (in CSS pixels)
 * it was scrolled past, and the cursor as a block and an offset inside it.
 */
export interface ViewPosition {
  block: number;
  offset: number;
  cursorBlock: number;
  cursorOffset: number;
}

/** A top-level block found by its number: where it is, and the undrawn container holding it, if any. */
interface Located {
  pos: number;
  node: PMNode;
  container: { pos: number; index: number; count: number } | null;
}

function locate(doc: PMNode, block: number): Located | null {
  let seen = 0;
  let found: Located | null = null;
  doc.forEach((node, pos) => {
    if (found) return;
    const count = node.type.name === DEFERRED_BLOCKS ? node.childCount : 1;
    if (block < seen + count) {
      if (count === 1 && node.type.name !== DEFERRED_BLOCKS) found = { pos, node, container: null };
      else {
        const index = block - seen;
        let inner = pos + 1;
        for (let i = 0; i < index; i += 1) inner += node.child(i).nodeSize;
        found = { pos: inner, node: node.child(index), container: { pos, index, count } };
      }
    }
    seen += count;
  });
  return found;
}

/** The number of the top-level block holding document position `pos`. */
function blockAt(doc: PMNode, pos: number): { block: number; start: number } {
  let seen = 0;
  let answer = { block: 0, start: 0 };
  doc.forEach((node, start) => {
    if (start > pos) return;
    answer = { block: seen, start };
    seen += node.type.name === DEFERRED_BLOCKS ? node.childCount : 1;
  });
  return answer;
}

/** Where the reader is; null before the editor shows anything. */
export function viewPosition(view: EditorView): ViewPosition | null {
  const { doc, selection } = view.state;
  if (doc.childCount === 0) return null;
  const scroller = scrollParent(view.dom);
  const top = scroller?.getBoundingClientRect().top ?? 0;
  let seen = 0;
  let atTop: { block: number; offset: number } | null = null;
  for (let i = 0, pos = 0; i < doc.childCount && !atTop; pos += doc.child(i).nodeSize, i += 1) {
    const node = doc.child(i);
    const count = node.type.name === DEFERRED_BLOCKS ? node.childCount : 1;
    const element = view.nodeDOM(pos);
    const box = element instanceof HTMLElement ? element.getBoundingClientRect() : null;
    if (box && box.bottom > top) {
      const past = Math.max(0, top - box.top);
      // An undrawn area only estimates its blocks' heights: its share is enough.
      atTop =
        node.type.name === DEFERRED_BLOCKS
          ? { block: seen + Math.min(count - 1, Math.floor((past / Math.max(1, box.height)) * count)), offset: 0 }
          : { block: seen, offset: Math.round(past) };
    }
    seen += count;
  }
  const cursor = blockAt(doc, selection.head);
  return {
    block: atTop?.block ?? 0,
    offset: atTop?.offset ?? 0,
    cursorBlock: cursor.block,
    cursorOffset: selection.head - cursor.start,
  };
}

/** Draws the undrawn container part holding block `block`; answers where the block now is. */
function drawn(view: EditorView, block: number): Located | null {
  const found = locate(view.state.doc, block);
  if (!found?.container) return found;
  const { pos, index, count } = found.container;
  const tr = drawDeferredAt(view.state, pos, (index + 0.5) / count);
  if (tr) view.dispatch(tr);
  return locate(view.state.doc, block);
}

/**
 * Scrolls the editor back to `position` and puts the cursor where it was;
 * a block number past the end of the document goes to its last block.
 */
export function restoreViewPosition(view: EditorView, position: ViewPosition): void {
  const last = Math.max(0, countBlocks(view.state.doc) - 1);
  const cursor = drawn(view, Math.min(position.cursorBlock, last));
  if (cursor && !cursor.container) {
    const at = Math.min(cursor.pos + position.cursorOffset, cursor.pos + cursor.node.nodeSize);
    const selection = TextSelection.near(view.state.doc.resolve(at));
    view.dispatch(view.state.tr.setSelection(selection).setMeta('addToHistory', false));
  }
  const target = drawn(view, Math.min(position.block, last));
  const element = target && !target.container ? view.nodeDOM(target.pos) : null;
  if (element instanceof HTMLElement) holdAtTop(view, element, position.block > last ? 0 : position.offset);
}

function countBlocks(doc: PMNode): number {
  let count = 0;
  doc.forEach((node) => (count += node.type.name === DEFERRED_BLOCKS ? node.childCount : 1));
  return count;
}
