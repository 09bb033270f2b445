// Changes the program makes to structures on the user's explicit request
// (a menu's delete, a restored table, the delete guard's own answers) carry
// this mark; the delete guard lets them through without asking.
import type { Transaction } from '@tiptap/pm/state';

export const INTERNAL_CHANGE_META = 'quirevale/delete-intent/internal';

export function markInternal(tr: Transaction): Transaction {
  return tr.setMeta(INTERNAL_CHANGE_META, true);
}

export function isInternalChange(tr: Transaction): boolean {
  return tr.getMeta(INTERNAL_CHANGE_META) === true;
}
