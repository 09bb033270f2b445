// The delete guard inside the editor: every change that would remove a
// guarded structure is refused and handed to the page as a question.
import { Extension } from '@tiptap/core';
import { Plugin } from '@tiptap/pm/state';
import { DecorationSet, type EditorView } from '@tiptap/pm/view';
import type { DeleteIntentHost } from './deleteConflict';
import { deleteIntentKey, highlightOf, nextHighlight } from './deleteHighlight';
import { examineChange } from './examineChange';
import { RecentKey } from './recentKey';

export interface DeleteIntentOptions {
  /** Where refused changes are asked about; without one every change goes through. */
  host: DeleteIntentHost | null;
  now: () => number;
}

export const DeleteIntent = Extension.create<DeleteIntentOptions>({
  name: 'deleteIntent',

  addOptions() {
    return { host: null, now: Date.now };
  },

  addProseMirrorPlugins() {
    const { host, now } = this.options;
    const recentKey = new RecentKey(now);
    let editorView: EditorView | null = null;
    return [
      new Plugin<DecorationSet>({
        key: deleteIntentKey,
        state: {
          init: () => DecorationSet.empty,
          apply: (tr, previous) => nextHighlight(tr, previous),
        },
        filterTransaction(tr, state) {
          // A transaction another plugin appends is filtered against the state
          // the user's change produced, before it is marked as appended: such
          // follow-ups (clearing a split block's source, fixing a table) are
          // the program's own and were never asked for by a key.
          if (editorView && state !== editorView.state) return true;
          try {
            const conflict = examineChange(tr, state, recentKey, host);
            if (!conflict) return true;
            host?.present(conflict);
            return false;
          } catch (error) {
            // Better to drop one change than to let a structure go unasked.
            console.error('[quirevale] delete guard: the change could not be examined and was not applied', error);
            return false;
          }
        },
        props: {
          decorations: (state) => highlightOf(state),
          handleKeyDown(view, event) {
            if (!view.composing) recentKey.record(event);
            return false;
          },
        },
        view(view) {
          editorView = view;
          // Seen before any key handler of the editor acts on it.
          const record = (event: KeyboardEvent) => {
            if (!view.composing) recentKey.record(event);
          };
          view.dom.addEventListener('keydown', record, true);
          return {
            destroy: () => {
              view.dom.removeEventListener('keydown', record, true);
              editorView = null;
            },
          };
        },
      }),
    ];
  },
});
