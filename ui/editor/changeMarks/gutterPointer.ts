// The bars of changed blocks are drawn outside the editor's text, in the
// padding of the element around it, where the editor hears no pointer. This
// listens there: over a bar the pointer turns into a hand, and a press shows
// the bar's committed text.
import type { EditorView } from '@tiptap/pm/view';
import { CHANGE_MARK_LABELS, drawnChangeMarks, type BlockMark } from './changeMarkState';

/** How far left of the text a press still counts as on a bar. */
export const GUTTER_WIDTH = 14;

interface MarkHit {
  mark: BlockMark;
  element: Element;
}

function inGutter(view: EditorView, event: MouseEvent): boolean {
  const left = view.dom.getBoundingClientRect().left;
  return event.clientX < left && event.clientX >= left - GUTTER_WIDTH;
}

/** The bar beside the point's height, if any. */
function barAt(view: EditorView, clientY: number): MarkHit | null {
  for (const { pos, mark, trailing } of drawnChangeMarks(view.state)) {
    if (trailing || mark.kind === 'removed') continue;
    const element = view.nodeDOM(pos);
    if (!(element instanceof Element)) continue;
    const box = element.getBoundingClientRect();
    if (clientY >= box.top && clientY <= box.bottom) return { mark, element };
  }
  return null;
}

/** Listens around the editor; answers the removal. */
export function listenToGutter(view: EditorView, show: (mark: BlockMark, element: Element) => void): () => void {
  const around = view.dom.parentElement;
  if (!around) return () => {};
  let pointing = false;
  const point = (hit: MarkHit | null) => {
    if (!hit && !pointing) return;
    pointing = hit !== null;
    around.style.cursor = hit ? 'pointer' : '';
    around.title = hit ? CHANGE_MARK_LABELS[hit.mark.kind] : '';
  };
  const onMove = (event: MouseEvent) => point(inGutter(view, event) ? barAt(view, event.clientY) : null);
  const onDown = (event: MouseEvent) => {
    if (event.button !== 0 || !inGutter(view, event)) return;
    const hit = barAt(view, event.clientY);
    if (!hit) return;
    event.preventDefault();
    show(hit.mark, hit.element);
  };
  around.addEventListener('mousemove', onMove);
  around.addEventListener('mousedown', onDown);
  return () => {
    point(null);
    around.removeEventListener('mousemove', onMove);
    around.removeEventListener('mousedown', onDown);
  };
}
