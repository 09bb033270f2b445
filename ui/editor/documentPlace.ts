// Where the view stands once a text is loaded: another document starts at
// its top with the cursor at its start; the same document read again (an
// outside change taken whole) stays where the user was.
import type { EditorView } from '@tiptap/pm/view';
import { scrollParent } from './viewAnchor';

export type DocumentPlace = 'top' | 'kept';

/**
 * Scrolls the document's top into view. The cursor is put at its start by
 * the fresh state every load ends with.
 */
export function showDocumentTop(view: EditorView): void {
  // Without the focus the editor leaves the browser's selection where the
  // last document had it, inside nodes now showing the new text; a focus
  // followed at once by typing would put the keys there.
  const browserSelection = view.dom.ownerDocument.getSelection();
  if (!view.hasFocus() && browserSelection?.anchorNode && view.dom.contains(browserSelection.anchorNode)) browserSelection.removeAllRanges();
  const scroller = scrollParent(view.dom);
  if (scroller) scroller.scrollTop = 0;
  else window.scrollTo(0, 0);
}
