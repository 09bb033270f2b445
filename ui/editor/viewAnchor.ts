// This engine has no scroll anchoring: when content above the viewport
// changes height (text read or drawn in place of an estimate), what the user
// is looking at would jump. The first block in view is kept where it was.
import type { Editor } from '@tiptap/core';
import { scrollParent } from './deferredBlocks';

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
