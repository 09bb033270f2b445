import { getMarkAttributes } from '@tiptap/core';
import type { EditorState } from '@tiptap/pm/state';

/** The address and display text a link dialog starts with. */
export interface LinkAtSelection {
  href: string;
  text: string;
}

/** The text between the selection's ends, blocks joined by spaces, trimmed. */
export function selectedText(state: EditorState): string {
  const { from, to } = state.selection;
  return state.doc.textBetween(from, to, ' ').trim();
}

/** The link at the selection (or an empty address) and the selected text. */
export function selectionLink(state: EditorState): LinkAtSelection {
  const href = state.schema.marks.link ? getMarkAttributes(state, 'link').href : undefined;
  return {
    href: typeof href === 'string' ? href : '',
    text: selectedText(state),
  };
}
