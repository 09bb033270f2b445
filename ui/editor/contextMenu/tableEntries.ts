// The menu while the selection is in a table.
import type { Editor } from '@tiptap/core';
import type { EditorState } from '@tiptap/pm/state';
import { deleteTable } from '@tiptap/pm/tables';
import { markInternal } from '../internalChange';
import type { ContextMenuItem } from './contextMenuItem';

/** Whether the selection's start lies in a table. */
export function selectionInTable(state: EditorState): boolean {
  const { $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth -= 1) {
    if ($from.node(depth).type.name === 'table') return true;
  }
  return false;
}

function deleteWholeTable(editor: Editor): void {
  editor.commands.focus();
  deleteTable(editor.state, (tr) => editor.view.dispatch(markInternal(tr)));
}

export function tableEntries(editor: Editor): ContextMenuItem[] {
  return [
    { id: 'table-row-after', label: '在下方插入行', icon: 'rows', run: () => editor.chain().focus().addRowAfter().run() },
    { id: 'table-col-after', label: '在右侧插入列', icon: 'columns', run: () => editor.chain().focus().addColumnAfter().run() },
    {
      id: 'table-merge',
      label: '合并选中单元格',
      icon: 'merge',
      separatorBefore: true,
      disabled: !editor.can().mergeCells(),
      run: () => editor.chain().focus().mergeCells().run(),
    },
    { id: 'table-delete', label: '删除整个表格', icon: 'trash', danger: true, separatorBefore: true, run: () => deleteWholeTable(editor) },
  ];
}
