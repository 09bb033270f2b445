// Adding, changing and removing links the way the link dialog asks for them:
// the address is required, the display text optional; a cursor in a link
// edits that link, a selection becomes the link or is replaced by its text.
import { getMarkRange, isMarkActive } from '@tiptap/core';
import type { MarkType } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { chainCommand, type EditorCommand } from './editorCommand';
import { selectedText, selectionLink, type LinkAtSelection } from './selectionLink';

/** What every link the dialog makes carries besides its address. */
export const LINK_ATTRIBUTES = { target: '_blank', rel: 'noopener noreferrer' } as const;

export interface LinkDialogStart extends LinkAtSelection {
  /** The selection is in a link: the dialog edits it. */
  editing: boolean;
}

/** What the dialog shows when it opens: the values it was handed, else those of the selection. */
export function linkDialogStart(state: EditorState | null, initial: LinkAtSelection | null): LinkDialogStart {
  const atSelection = state ? selectionLink(state) : { href: '', text: '' };
  const selected = state && !state.selection.empty ? selectedText(state) : '';
  return {
    href: initial?.href || atSelection.href,
    text: initial?.text || selected,
    editing: state ? isInLink(state) : false,
  };
}

export function isInLink(state: EditorState): boolean {
  return !!state.schema.marks.link && isMarkActive(state, 'link');
}

// Addresses that would run code when followed; anything else (web and mail
// addresses, relative paths, anchors) is the user's business.
const SCRIPTING_SCHEME = /^\s*(?:javascript|vbscript|data)\s*:/i;

export function isSafeLinkAddress(href: string): boolean {
  return !SCRIPTING_SCHEME.test(href.replace(/[\u0000-\u001f\u007f]/g, ''));
}

/** The whole link around `pos`, or null when there is none. */
function linkRange(tr: Transaction, pos: number, link: MarkType): { from: number; to: number } | null {
  return getMarkRange(tr.doc.resolve(pos), link) ?? null;
}

function cursorInLink(tr: Transaction, link: MarkType): boolean {
  const marks = tr.storedMarks ?? tr.selection.$from.marks();
  return link.isInSet(marks) !== undefined;
}

/**
 * Puts the link on the transaction's selection (see the module's summary).
 * Answers false when the schema has no links or the address is blank or unsafe.
 */
export function applyLink(tr: Transaction, values: LinkAtSelection): boolean {
  const link = tr.doc.type.schema.marks.link;
  const href = values.href.trim();
  const text = values.text.trim();
  if (!link || !href || !isSafeLinkAddress(href)) return false;
  const mark = link.create({ href, ...LINK_ATTRIBUTES });
  const { from, to, empty } = tr.selection;
  if (empty) {
    const range = cursorInLink(tr, link) ? linkRange(tr, from, link) : null;
    if (range) {
      tr.removeMark(range.from, range.to, link).addMark(range.from, range.to, mark);
    } else {
      tr.replaceSelectionWith(tr.doc.type.schema.text(text || href, [mark]), false);
    }
    return true;
  }
  if (text && text !== tr.doc.textBetween(from, to, ' ').trim()) {
    tr.replaceSelectionWith(tr.doc.type.schema.text(text, [mark]), false);
    return true;
  }
  const around = linkRange(tr, from, link);
  const start = Math.min(from, around?.from ?? from);
  const end = Math.max(to, around?.to ?? to);
  tr.removeMark(start, end, link).addMark(start, end, mark);
  return true;
}

/** The link dialog's confirmation as a command through the editor's chain. */
export function setLinkCommand(values: LinkAtSelection): EditorCommand {
  return chainCommand((chain) =>
    chain.command(({ tr, dispatch }) => {
      if (dispatch) return applyLink(tr, values);
      return !!tr.doc.type.schema.marks.link && !!values.href.trim() && isSafeLinkAddress(values.href.trim());
    }),
  );
}

/** Widens the selection to the whole link under it and removes the link. */
export const removeLinkCommand: EditorCommand = chainCommand((chain) => chain.extendMarkRange('link').unsetLink());

