// The guard's decision for one transaction: let it through, or the question
// to ask instead of applying it.
import { isHistoryTransaction } from '@tiptap/pm/history';
import { TextSelection, type EditorState, type Selection, type Transaction } from '@tiptap/pm/state';
import { DRAWING_META } from '../deferredBlocks';
import { isInternalChange } from '../internalChange';
import { buildConflict } from './buildConflict';
import type { DeleteConflict, DeleteHit, DeleteIntentHost, RefusedChange } from './deleteConflict';
import { hitsBesideBlankDeletions, hitsInsideDeletions, replacesWholeDocument } from './findHits';
import { STRUCTURAL_TYPES } from './guardedTypes';
import type { RecentKey } from './recentKey';

/** Changes the program makes for itself: drawing far blocks, later parts of a reading. */
function isProgramChange(tr: Transaction): boolean {
  return tr.getMeta(DRAWING_META) === true;
}

// A file load replaces the whole document without an update event. Refusing
// it would leave the old document in the editor under the new file's name,
// so a load is never questioned, whatever key was pressed just before.
// Typing or pasting over everything selected replaces the whole document too,
// but as an edit of the user's: that is examined like any other.
function isLoad(tr: Transaction): boolean {
  return tr.getMeta('preventUpdate') === true && replacesWholeDocument(tr);
}

// Items of a list are the lines of its text: a selection across that text
// deletes it as it would across paragraphs, taking the items between with it.
function asTextSelected(hits: DeleteHit[], selection: Selection): DeleteHit[] {
  if (!(selection instanceof TextSelection) || selection.empty) return hits;
  return hits.filter((hit) => hit.nodeType !== 'listItem' && hit.nodeType !== 'taskItem');
}

function refusedChange(tr: Transaction): RefusedChange {
  return { before: tr.before, steps: [...tr.steps], selection: tr.selection.toJSON() };
}

/** The question for `tr`, or null when it may be applied. */
export function examineChange(
  tr: Transaction,
  state: EditorState,
  recentKey: RecentKey,
  host: DeleteIntentHost | null,
): DeleteConflict | null {
  if (!tr.docChanged || isInternalChange(tr) || isHistoryTransaction(tr) || isProgramChange(tr)) return null;
  const key = recentKey.take();
  if (isLoad(tr) || !host) return null;
  const settings = host.settings();
  if (settings.mode === 'off') return null;
  const selectionEmpty = state.selection.empty;
  let hits = asTextSelected(hitsInsideDeletions(tr, selectionEmpty), state.selection);
  if (hits.length === 0 && selectionEmpty) hits = hitsBesideBlankDeletions(tr);
  if (hits.length === 0) return null;
  if (settings.mode === 'structural-only' && !hits.some((hit) => STRUCTURAL_TYPES.has(hit.nodeType))) return null;
  if (settings.structures.length > 0 && !hits.some((hit) => settings.structures.includes(hit.nodeType))) return null;
  return buildConflict(hits, key, state.selection, state.doc, refusedChange(tr));
}
