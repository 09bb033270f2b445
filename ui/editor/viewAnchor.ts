// This engine has no scroll anchoring: when content above the viewport
// changes height (text read or drawn in place of an estimate), what the user
// is looking at would jump. The first block in view is kept where it was.
import type { Editor } from '@tiptap/core';
import type { EditorView } from '@tiptap/pm/view';

/** Runs `change` and scrolls back by however far the first visible block moved. */
export function keepingViewAnchored(editor: Editor, change: () => void): void {
  const scroller = scrollParent(editor.view.dom);
  const anchor = scroller ? firstVisibleChild(editor.view.dom, scroller.getBoundingClientRect().top) : null;
  const topBefore = anchor?.getBoundingClientRect().top ?? 0;
  change();
  if (!scroller || !anchor || !anchor.isConnected) return;
  const moved = anchor.getBoundingClientRect().top - topBefore;
  if (moved !== 0) scroller.scrollTop += moved;
}

/**
 * Scrolls `pos` into the middle third of the view when it is out of sight.
 * The editor's own scrolling follows the browser's selection, which stays in
 * the find field while the user steps through matches from there.
 */
export function revealPosition(view: EditorView, pos: number): void {
  const scroller = scrollParent(view.dom);
  const port = scroller?.getBoundingClientRect() ?? { top: 0, bottom: window.innerHeight, height: window.innerHeight };
  const target = view.nodeDOM(pos);
  const box = target instanceof HTMLElement ? target.getBoundingClientRect() : view.coordsAtPos(pos, 1);
  const margin = Math.min(48, port.height / 6);
  if (box.top >= port.top + margin && box.bottom <= port.bottom - margin) return;
  const offset = box.top - port.top - port.height / 3;
  if (scroller) scroller.scrollTop += offset;
  else window.scrollBy(0, offset);
}

/** The nearest ancestor that scrolls, or null when the page itself does. */
export function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const { overflowY } = getComputedStyle(parent);
    if (overflowY === 'auto' || overflowY === 'scroll') return parent;
  }
  return null;
}

/** The first child of `container` whose bottom is below `top`, found by halving. */
function firstVisibleChild(container: HTMLElement, top: number): HTMLElement | null {
  const children = container.children;
  let low = 0;
  let high = children.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (children[middle].getBoundingClientRect().bottom <= top) low = middle + 1;
    else high = middle;
  }
  return low < children.length ? (children[low] as HTMLElement) : null;
}

/**
 * Where the middle of the viewport (the scrolling `root`, or the window) falls
 * within `element`, from 0 at its top to 1 at its bottom, clamped.
 */
export function viewportMiddleWithin(element: HTMLElement, root: HTMLElement | null): number {
  const box = element.getBoundingClientRect();
  const port = root?.getBoundingClientRect() ?? { top: 0, height: window.innerHeight };
  if (box.height <= 0) return 0;
  return Math.min(1, Math.max(0, (port.top + port.height / 2 - box.top) / box.height));
}
