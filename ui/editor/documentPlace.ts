// Where the view stands once a text is loaded: another document starts at
// its top with the cursor at its start; the same document read again (an
// outside change taken whole) stays where the user was.
import { Selection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { scrollParent } from './viewAnchor';

export type DocumentPlace = 'top' | 'kept';

/** Puts the cursor at the start of the document and scrolls its top into view. */
export function showDocumentTop(view: EditorView): void {
  view.dispatch(view.state.tr.setSelection(Selection.atStart(view.state.doc)).setMeta('addToHistory', false));
  const scroller = scrollParent(view.dom);
  if (scroller) scroller.scrollTop = 0;
  else window.scrollTo(0, 0);
}
