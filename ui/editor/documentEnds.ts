// Ctrl+Home and Ctrl+End move the cursor through the editor's own state
// rather than the browser's caret movement. A large file is still being read
// into the document while the user works, and a part put in at the moment of
// the key press would redraw the caret where the state still had it: the
// native move was sometimes lost.
import { Extension } from '@tiptap/core';
import { Selection } from '@tiptap/pm/state';

export const DocumentEnds = Extension.create({
  name: 'documentEnds',

  addKeyboardShortcuts() {
    const moveTo = (end: boolean) => () => {
      const { state, view } = this.editor;
      const selection = end ? Selection.atEnd(state.doc) : Selection.atStart(state.doc);
      view.dispatch(state.tr.setSelection(selection).scrollIntoView());
      return true;
    };
    return { 'Mod-End': moveTo(true), 'Mod-Home': moveTo(false) };
  },
});
