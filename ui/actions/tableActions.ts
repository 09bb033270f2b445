// The table toolbar's entries of the action table. Each applies only where
// its command can run, so buttons that would do nothing are disabled.
import type { ChainedCommands } from '@tiptap/core';
import { chainCommand, type EditorCommand } from '../editor/editorCommand';
import { markInternal } from '../editor/internalChange';
import { alignSelectedColumns, cellAlignment, deleteTableAtSelection, keepColumnAlignments, type CellAlignment } from '../editor/tableEditing';
import type { Action } from './action';
import type { ActionContext } from './actionContext';

type Chain = (chain: ChainedCommands) => ChainedCommands;

/** Whether `command` could run on the editor now; read through `version` so views follow each transaction. */
function applies(command: EditorCommand) {
  return (context: ActionContext): boolean => {
    const view = context.controller.version >= 0 ? context.controller.editor?.view : undefined;
    return !!view && command(view.state, undefined, view);
  };
}

/** A table command whose change of rows or columns the column alignments follow. */
function columnsCommand(build: Chain): EditorCommand {
  return chainCommand((chain) =>
    build(chain).command(({ tr, dispatch }) => (dispatch ? keepColumnAlignments(tr) : true)),
  );
}

function tableAction(id: string, label: string, icon: string, tip: string, command: EditorCommand, extra: Partial<Action> = {}): Action {
  return { id, label, icon, tip, command, enabled: applies(command), ...extra };
}

function alignAction(id: string, align: CellAlignment, icon: string, label: string): Action {
  const command = chainCommand((chain) => chain.command(({ tr, dispatch }) => alignSelectedColumns(tr, align, !!dispatch)));
  return tableAction(id, label, icon, label, command, {
    active: align
      ? (context) => context.controller.version >= 0 && !!context.controller.editor && cellAlignment(context.controller.editor.state) === align
      : undefined,
  });
}

export const tableActions: Action[] = [
  tableAction('table-add-row-before', '上方插行', 'rows', '在当前行上方插入一行', columnsCommand((c) => c.addRowBefore())),
  tableAction('table-add-row-after', '下方插行', 'rows', '在当前行下方插入一行', columnsCommand((c) => c.addRowAfter())),
  tableAction('table-delete-row', '删除行', 'trash', '删除当前行', columnsCommand((c) => c.deleteRow())),
  tableAction('table-add-column-before', '左侧插列', 'columns', '在当前列左侧插入一列', columnsCommand((c) => c.addColumnBefore())),
  tableAction('table-add-column-after', '右侧插列', 'columns', '在当前列右侧插入一列', columnsCommand((c) => c.addColumnAfter())),
  tableAction('table-delete-column', '删除列', 'trash', '删除当前列', columnsCommand((c) => c.deleteColumn())),
  tableAction('table-toggle-header-row', '表头', 'table', '切换表头行', chainCommand((c) => c.toggleHeaderRow()), {
    active: (context) => context.controller.isActive('tableHeader'),
  }),
  tableAction('table-merge-cells', '合并', 'merge', '合并选中的单元格', columnsCommand((c) => c.mergeCells())),
  tableAction('table-split-cell', '拆分', 'split', '拆分当前单元格', columnsCommand((c) => c.splitCell())),
  alignAction('table-align-left', 'left', 'align-left', '单元格左对齐'),
  alignAction('table-align-center', 'center', 'align-center', '单元格居中'),
  alignAction('table-align-right', 'right', 'align-right', '单元格右对齐'),
  alignAction('table-align-clear', null, 'eraser', '清除对齐（回到默认）'),
  tableAction(
    'table-delete',
    '删除表格',
    'trash',
    '删除整个表格',
    // The user asked for exactly this; the delete guard has nothing to ask.
    chainCommand((c) =>
      c.command(({ tr, dispatch }) => {
        if (dispatch) markInternal(tr);
        return deleteTableAtSelection(tr, !!dispatch);
      }),
    ),
  ),
];
