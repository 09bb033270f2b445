// Turns an answer of the dialog into the change it stands for, on the
// document the refused change started from.
import { closeHistory } from '@tiptap/pm/history';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { markInternal } from '../internalChange';
import type { ChoiceId, DeleteConflict, HighlightRange } from './deleteConflict';
import { deleteEntire } from './deleteEntire';
import { deleteEdgeRow, deleteEmptyLine, deleteLastLine } from './edgeActions';
import { joinWithPrevious, liftItem } from './listActions';
import { mergeAsText } from './mergeAsText';
import { repairContent } from './repairContent';
import { replayChange } from './replayChange';

type Action = (tr: Transaction, conflict: DeleteConflict, target: HighlightRange) => boolean;

const ACTIONS: Partial<Record<ChoiceId, Action>> = {
  'delete-entire': deleteEntire,
  'delete-all': (tr, conflict) => replayChange(tr, conflict.change),
  'delete-edge-row': deleteEdgeRow,
  'delete-last-line': (tr, _conflict, target) => deleteLastLine(tr, target),
  'delete-empty-line': (tr, _conflict, target) => deleteEmptyLine(tr, target),
  'merge-as-text': (tr, _conflict, target) => mergeAsText(tr, target),
  'lift-item': (tr, _conflict, target) => liftItem(tr, target),
  'join-with-previous': (tr, _conflict, target) => joinWithPrevious(tr, target),
};

/**
 * The change an answer makes, marked as the program's own so the guard lets
 * it through; null when the answer cannot apply here, would leave an invalid
 * document, or would change nothing.
 */
export function buildAction(conflict: DeleteConflict, choiceId: string, state: EditorState): Transaction | null {
  const action = ACTIONS[choiceId as ChoiceId];
  const target = conflict.ranges[0];
  if (!action || !target) return null;
  // The document may have moved on since the question was asked: answer only
  // while the structure asked about is still where it was.
  const node = state.doc.nodeAt(target.from);
  if (!node || node.type.name !== target.nodeType || node.nodeSize !== target.to - target.from) return null;
  try {
    const tr = state.tr;
    if (!action(tr, conflict, target)) return null;
    if (!repairContent(tr) || tr.doc.eq(state.doc)) return null;
    // An answer is one step of its own: undo takes back the answer, not the typing before it.
    return markInternal(closeHistory(tr).scrollIntoView());
  } catch (error) {
    console.error('[quirevale] delete guard: the answer could not be applied', choiceId, error);
    return null;
  }
}
