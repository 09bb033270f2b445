// Answers for a list item: move its blocks out of the list, or into the item before it.
import { Selection, type Transaction } from '@tiptap/pm/state';
import type { HighlightRange } from './deleteConflict';

const ITEM_TYPES = new Set(['listItem', 'taskItem']);

export function liftItem(tr: Transaction, target: HighlightRange): boolean {
  const item = tr.doc.nodeAt(target.from);
  if (!item || !ITEM_TYPES.has(item.type.name) || item.childCount === 0) return false;
  const $item = tr.doc.resolve(target.from);
  if ($item.depth === 0) return false;
  const list = $item.parent;
  const listFrom = $item.before();
  const listTo = $item.after();
  let liftedAt: number;
  if (list.childCount > 1) {
    tr.insert(listTo, item.content);
    tr.delete(target.from, target.to);
    liftedAt = listTo - item.nodeSize;
  } else {
    tr.replaceWith(listFrom, listTo, item.content);
    liftedAt = listFrom;
  }
  tr.setSelection(Selection.near(tr.doc.resolve(liftedAt), 1));
  return true;
}

export function joinWithPrevious(tr: Transaction, target: HighlightRange): boolean {
  const item = tr.doc.nodeAt(target.from);
  if (!item || !ITEM_TYPES.has(item.type.name)) return false;
  const previous = tr.doc.resolve(target.from).nodeBefore;
  if (!previous || previous.type !== item.type) return false;
  const endOfPrevious = target.from - 1;
  tr.delete(target.from, target.to);
  tr.insert(endOfPrevious, item.content);
  tr.setSelection(Selection.near(tr.doc.resolve(endOfPrevious), 1));
  return true;
}
