import { getMarkAttributes } from '@tiptap/core';
import type { EditorState } from '@tiptap/pm/state';

/** The address and display text a link dialog starts with. */
export interface LinkAtSelection {
  href: string;
  text: string;
}

/** The link at the selection (or an empty address) and the selected text, blocks joined by spaces, trimmed. */
export function selectionLink(state: EditorState): LinkAtSelection {
  const { from, to } = state.selection;
  const href = state.schema.marks.link ? getMarkAttributes(state, 'link').href : undefined;
  return {
    href: typeof href === 'string' ? href : '',
    text: state.doc.textBetween(from, to, ' ').trim(),
  };
}
