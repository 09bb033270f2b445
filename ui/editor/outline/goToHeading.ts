// Going to a heading from the outline: its blocks drawn if they were not, the
// cursor at the start of its text, and the heading at the top of the editor's
// scrolling area.
import { TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { DEFERRED_BLOCKS, drawDeferredAt } from '../deferredBlocks';
import { scrollParent } from '../viewAnchor';
import { outlineHeadings } from './outlinePlugin';

/** How long the heading is held at the top while the blocks around it are drawn. */
const HOLD_MS = 800;
/** What the user does that ends the hold: the view is theirs again. */
const USER_MOVES = ['wheel', 'keydown', 'pointerdown', 'touchstart'] as const;

const holds = new WeakMap<EditorView, () => void>();

/**
 * Moves the cursor to the start of heading `index` of the outline and scrolls
 * it to the top; answers false when there is no such heading.
 */
export function goToHeading(view: EditorView, index: number): boolean {
  if (!drawHeading(view, index)) return false;
  const pos = outlineHeadings(view.state).positions[index];
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, pos + 1)));
  view.focus();
  const element = view.nodeDOM(pos);
  if (element instanceof HTMLElement) holdAtTop(view, element);
  return true;
}

/** Draws the undrawn container part holding heading `index`, if it is in one. */
function drawHeading(view: EditorView, index: number): boolean {
  const pos = outlineHeadings(view.state).positions[index];
  if (pos === undefined) return false;
  const $pos = view.state.doc.resolve(pos);
  if ($pos.depth === 1 && $pos.parent.type.name === DEFERRED_BLOCKS) {
    const fraction = ($pos.index(1) + 0.5) / $pos.parent.childCount;
    const tr = drawDeferredAt(view.state, $pos.before(1), fraction);
    if (tr) view.dispatch(tr);
  }
  return true;
}

function alignTop(element: HTMLElement, scroller: HTMLElement | null, past: number): void {
  const top = scroller?.getBoundingClientRect().top ?? 0;
  const moved = element.getBoundingClientRect().top + past - top;
  if (Math.abs(moved) < 1) return;
  if (scroller) scroller.scrollTop += moved;
  else window.scrollBy(0, moved);
}

/**
 * Scrolls `element` to the top (`past` pixels of it above the top) and keeps
 * it there for a moment: the blocks just drawn bring the undrawn ones above
 * them into reach, and their drawing replaces estimated heights with real
 * ones above the heading.
 */
export function holdAtTop(view: EditorView, element: HTMLElement, past = 0): void {
  holds.get(view)?.();
  const scroller = scrollParent(view.dom);
  alignTop(element, scroller, past);
  const until = performance.now() + HOLD_MS;
  let frame = 0;
  const stop = () => {
    cancelAnimationFrame(frame);
    for (const type of USER_MOVES) window.removeEventListener(type, stop, true);
    if (holds.get(view) === stop) holds.delete(view);
  };
  const step = () => {
    if (!element.isConnected || view.isDestroyed || performance.now() > until) return stop();
    alignTop(element, scroller, past);
    frame = requestAnimationFrame(step);
  };
  for (const type of USER_MOVES) window.addEventListener(type, stop, { capture: true, passive: true });
  holds.set(view, stop);
  frame = requestAnimationFrame(step);
}
