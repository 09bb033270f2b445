// Keeps the document's heading list beside the editor's state, brought up to
// date with each transaction from the blocks it touched.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { headingsOf, NO_HEADINGS, updateHeadings, type HeadingList } from './headingList';

const outlineKey = new PluginKey<HeadingList>('documentOutline');

/** The headings of `state`'s document; none when the outline is not part of the editor. */
export function outlineHeadings(state: EditorState): HeadingList {
  return outlineKey.getState(state) ?? NO_HEADINGS;
}

export const DocumentOutline = Extension.create({
  name: 'documentOutline',

  addProseMirrorPlugins() {
    return [
      new Plugin<HeadingList>({
        key: outlineKey,
        state: {
          init: (_config, state) => headingsOf(state.doc),
          apply: (tr, list) => updateHeadings(list, tr),
        },
      }),
    ];
  },
});
