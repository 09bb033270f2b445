// Answers that keep the structure and remove only its edge: a table's first
// or last row, a code block's last line, or the empty line beside it.
import type { Transaction } from '@tiptap/pm/state';
import { TextSelection } from '@tiptap/pm/state';
import { tableRowRange } from './buildConflict';
import type { DeleteConflict, HighlightRange } from './deleteConflict';
import { deleteWithCollapse } from './deleteWithCollapse';

export function deleteEdgeRow(tr: Transaction, conflict: DeleteConflict, target: HighlightRange): boolean {
  const table = tr.doc.nodeAt(target.from);
  if (!table || table.type.name !== 'table') return false;
  if (table.childCount < 2) return deleteWithCollapse(tr, target.from, target.to);
  const row = tableRowRange(table, target.from, conflict.scene === 'table-delete' ? 'first' : 'last');
  if (!row) return false;
  tr.delete(row.from, row.to);
  return true;
}

export function deleteLastLine(tr: Transaction, target: HighlightRange): boolean {
  const code = tr.doc.nodeAt(target.from);
  if (!code || code.type.name !== 'codeBlock') return false;
  const text = code.textContent;
  if (text === '') return false;
  const start = target.from + 1;
  const cut = start + Math.max(0, text.lastIndexOf('\n'));
  tr.delete(cut, start + text.length);
  tr.setSelection(TextSelection.create(tr.doc, cut));
  return true;
}

export function deleteEmptyLine(tr: Transaction, target: HighlightRange): boolean {
  const after = tr.doc.resolve(target.to).nodeAfter;
  if (after && isEmptyParagraph(after)) return deleteWithCollapse(tr, target.to, target.to + after.nodeSize);
  const before = tr.doc.resolve(target.from).nodeBefore;
  if (before && isEmptyParagraph(before)) return deleteWithCollapse(tr, target.from - before.nodeSize, target.from);
  return false;
}

function isEmptyParagraph(node: { type: { name: string }; content: { size: number } }): boolean {
  return node.type.name === 'paragraph' && node.content.size === 0;
}
