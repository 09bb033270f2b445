// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { CellSelection } from '@tiptap/pm/tables';
import type { EditorController } from '../editor/EditorController.svelte';
import { isInternalChange } from '../editor/internalChange';
import { loadedEditor } from '../editor/testing/editorKit';
import { Notices } from '../shell/Notices.svelte';
import { UiPanels } from '../shell/UiPanels.svelte';
import { isActive, isEnabled, runAction } from './action';
import type { ActionContext } from './actionContext';
import { actionById } from './pageActions';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

const TABLE = ['Before __bold__', '', '| A | B | C |', '| :-- | --- | --: |', '| 1 | 2 | 3 |', '| 4 | 5 | 6 |', '', 'After'].join('\n') + '\n';

function contextOf(controller: EditorController): ActionContext {
  return {
    controller,
    session: {} as ActionContext['session'],
    workspace: {} as ActionContext['workspace'],
    panels: new UiPanels(),
    settings: {} as ActionContext['settings'],
    notices: new Notices(),
    pictures: {} as ActionContext['pictures'],
  };
}

function tablePage(markdown = TABLE) {
  const { controller, editor } = loadedEditor(markdown, made);
  const context = contextOf(controller);
  /** Puts the cursor in the cell whose text is `text`. */
  const cursorIn = (text: string) => editor.commands.setTextSelection(cellPos(editor, text) + 1);
  const cellsFrom = (a: string, b: string) =>
    editor.view.dispatch(editor.state.tr.setSelection(CellSelection.create(editor.state.doc, cellPos(editor, a) - 1, cellPos(editor, b) - 1)));
  const run = (id: string) => runAction(actionById(id), context);
  const enabled = (id: string) => isEnabled(actionById(id), context);
  const active = (id: string) => isActive(actionById(id), context);
  /** The table as written: its rows' cells, the delimiter row as its alignments. */
  const body = () =>
    controller
      .getMarkdown()
      .split('\n')
      .filter((line) => line.startsWith('|'))
      .map((line) => line.slice(1, -1).split('|').map((cell) => cell.trim().replace(/^(:?)-+(:?)$/, '$1-$2')).join(' '));
  return { controller, editor, context, cursorIn, cellsFrom, run, enabled, active, body };
}

/** Position inside the paragraph of the cell whose text is `text`. */
function cellPos(editor: Editor, text: string): number {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && node.type.spec.tableRole?.includes('cell') && node.textContent === text) found = pos + 1;
    return found < 0;
  });
  if (found < 0) throw new Error(`no cell holds ${text}`);
  return found;
}

const STRUCTURE = [
  'table-add-row-before',
  'table-add-row-after',
  'table-delete-row',
  'table-add-column-before',
  'table-add-column-after',
  'table-delete-column',
  'table-toggle-header-row',
  'table-align-left',
  'table-align-center',
  'table-align-right',
  'table-align-clear',
  'table-delete',
];

describe('which table actions apply', () => {
  it('none outside a table', () => {
    const p = tablePage();
    p.editor.commands.setTextSelection(3);
    for (const id of [...STRUCTURE, 'table-merge-cells', 'table-split-cell']) expect([id, p.enabled(id)]).toEqual([id, false]);
  });

  it('in a single cell all but merging and splitting', () => {
    const p = tablePage();
    p.cursorIn('5');
    for (const id of STRUCTURE) expect([id, p.enabled(id)]).toEqual([id, true]);
    expect(p.enabled('table-merge-cells')).toBe(false);
    expect(p.enabled('table-split-cell')).toBe(false);
  });

  it('merging once two cells are selected, splitting the merged cell after', () => {
    const p = tablePage();
    p.cellsFrom('1', '2');
    expect(p.enabled('table-merge-cells')).toBe(true);
    expect(p.run('table-merge-cells')).toBe(true);
    p.cursorIn('12');
    expect(p.enabled('table-split-cell')).toBe(true);
    expect(p.enabled('table-merge-cells')).toBe(false);
  });

  it('the header button is on in a header cell and off in a body cell', () => {
    const p = tablePage();
    p.cursorIn('B');
    expect(p.active('table-toggle-header-row')).toBe(true);
    p.cursorIn('5');
    expect(p.active('table-toggle-header-row')).toBe(false);
  });

  it('an alignment button is on where the cell has that alignment', () => {
    const p = tablePage();
    p.cursorIn('4');
    expect([p.active('table-align-left'), p.active('table-align-center'), p.active('table-align-right')]).toEqual([true, false, false]);
    p.cursorIn('6');
    expect([p.active('table-align-left'), p.active('table-align-center'), p.active('table-align-right')]).toEqual([false, false, true]);
    p.cursorIn('5');
    expect([p.active('table-align-left'), p.active('table-align-center'), p.active('table-align-right')]).toEqual([false, false, false]);
    expect(p.active('table-align-clear')).toBe(false);
  });
});

describe('what the table actions write', () => {
  it.each([
    ['table-align-right', '5', ['A B C', ':- -: -:', '1 2 3', '4 5 6']],
    ['table-align-clear', '1', ['A B C', '- - -:', '1 2 3', '4 5 6']],
    ['table-add-column-before', '2', ['A  B C', ':- - - -:', '1  2 3', '4  5 6']],
    ['table-delete-column', '1', ['B C', '- -:', '2 3', '5 6']],
    ['table-add-row-after', '6', ['A B C', ':- - -:', '1 2 3', '4 5 6', '  ']],
  ])('%s in the cell %s', (id, cell, expected) => {
    const p = tablePage();
    p.cursorIn(cell);
    expect(p.run(id)).toBe(true);
    expect(p.body()).toEqual(expected);
    expect(p.controller.getMarkdown().startsWith('Before __bold__\n\n')).toBe(true);
  });

  it('a row added above the header row keeps every column’s alignment, in the file and in its cells', () => {
    const p = tablePage();
    p.cursorIn('A');
    p.run('table-add-row-before');
    expect(p.body()).toEqual(['  ', ':- - -:', 'A B C', '1 2 3', '4 5 6']);
    // The new row's first cell took its column's alignment.
    let first = -1;
    p.editor.state.doc.descendants((node, pos) => {
      if (first < 0 && node.type.spec.tableRole?.includes('cell')) first = pos;
      return first < 0;
    });
    p.editor.commands.setTextSelection(first + 2);
    expect(p.active('table-align-left')).toBe(true);
  });

  it('aligning a column is active afterwards in any of its cells', () => {
    const p = tablePage();
    p.cursorIn('2');
    p.run('table-align-center');
    p.cursorIn('B');
    expect(p.active('table-align-center')).toBe(true);
  });

  it('a selected table node can be deleted, and nothing else of it applies', () => {
    const p = tablePage();
    const tablePos = cellPos(p.editor, 'A') - 3;
    p.editor.commands.setNodeSelection(tablePos);
    expect(p.editor.state.selection.toJSON()).toMatchObject({ type: 'node' });
    expect(p.enabled('table-add-row-after')).toBe(false);
    expect(p.run('table-delete')).toBe(true);
    expect(p.controller.getMarkdown()).toBe('Before __bold__\n\nAfter\n');
  });

  it('deleting the table is marked as the program’s own change and removes it', () => {
    const p = tablePage();
    p.cursorIn('5');
    const seen: Transaction[] = [];
    p.editor.on('transaction', ({ transaction }) => void seen.push(transaction));
    expect(p.run('table-delete')).toBe(true);
    expect(seen.some((tr) => tr.docChanged && isInternalChange(tr))).toBe(true);
    expect(p.controller.getMarkdown()).toBe('Before __bold__\n\nAfter\n');
  });
});
