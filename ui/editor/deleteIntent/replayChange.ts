// "Delete all": the change the guard refused, made after all, exactly as the
// user's key would have made it.
import { Selection, type Transaction } from '@tiptap/pm/state';
import type { RefusedChange } from './deleteConflict';

export function replayChange(tr: Transaction, change: RefusedChange | undefined): boolean {
  // Its steps fit only the document they were made for.
  if (!change || !tr.doc.eq(change.before)) return false;
  for (const step of change.steps) if (tr.maybeStep(step).failed) return false;
  try {
    tr.setSelection(Selection.fromJSON(tr.doc, change.selection));
  } catch {
    // The mapped selection stands in for one that does not fit.
  }
  return true;
}
