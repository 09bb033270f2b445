// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { redo, undo } from '@tiptap/pm/history';
import { cursorInEmptyParagraph, guardedEditor, nodeRange, press, selectNode, selectRange, type GuardedEditor } from '../testing/guardKit';
import { insertImages } from '../imageInsertion';
import { conflictSubject } from './conflictSubject';
import { typeText } from '../testing/editorKit';
import { markInternal } from '../internalChange';
import { TextSelection, type Transaction } from '@tiptap/pm/state';
import { liftListItem } from '@tiptap/pm/schema-list';
import type { DeleteIntentSettings } from './deleteConflict';

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
});

const TABLE = '| a | b |\n| - | - |\n| 1 | 2 |\n| 3 | 4 |';

describe('which deletions are asked about', () => {
  test('Backspace in the empty paragraph after a table asks table-backspace, highlighting the table and its last row', () => {
    const g = guardedEditor(`${TABLE}\n`, made);
    g.editor.commands.insertContentAt(g.editor.state.doc.content.size, { type: 'paragraph' });
    const before = g.editor.state.doc;
    cursorInEmptyParagraph(g.editor);
    press(g.editor, 'Backspace');
    expect(g.editor.state.doc.eq(before)).toBe(true);
    expect(g.presented).toHaveLength(1);
    const conflict = g.presented[0];
    const table = nodeRange(g.editor, 'table');
    const lastRow = nodeRange(g.editor, 'tableRow', 2);
    expect(conflict.scene).toBe('table-backspace');
    expect(conflict.ranges).toEqual([{ nodeType: 'table', ...table }]);
    expect(conflict.highlight).toEqual([table, lastRow]);
    expect(conflict.candidates.map((c) => c.id)).toEqual(['delete-entire', 'delete-edge-row', 'delete-empty-line', 'merge-as-text', 'cancel']);
    expect(conflict.candidates[1].label).toBe('删除最后一行');
  });

  test('Delete in the empty paragraph before a table asks table-delete, highlighting its first row', () => {
    const g = guardedEditor(`${TABLE}\n`, made);
    g.editor.commands.insertContentAt(0, { type: 'paragraph' });
    cursorInEmptyParagraph(g.editor);
    press(g.editor, 'Delete');
    expect(g.presented.map((c) => c.scene)).toEqual(['table-delete']);
    expect(g.presented[0].highlight[1]).toEqual(nodeRange(g.editor, 'tableRow', 0));
    expect(g.presented[0].candidates[1].label).toBe('删除第一行');
  });

  test('Delete above a code block ending in an empty line highlights that final line feed', () => {
    const g = guardedEditor('```\nx\n\n```\n', made);
    g.editor.commands.insertContentAt(0, { type: 'paragraph' });
    cursorInEmptyParagraph(g.editor);
    press(g.editor, 'Delete');
    const code = nodeRange(g.editor, 'codeBlock');
    expect(g.presented.map((c) => c.scene)).toEqual(['code-block-backspace']);
    expect(g.presented[0].highlight).toEqual([code, { from: code.from + 2, to: code.from + 3 }]);
  });

  test('a selected picture is not replaced by a typed letter', () => {
    const g = guardedEditor('before\n\n![cat](cat.png)\n\nafter\n', made);
    const image = nodeRange(g.editor, 'image');
    selectNode(g.editor, image.from);
    const before = g.editor.getJSON();
    typeText(g.editor, 'x');
    expect(g.editor.getJSON()).toEqual(before);
    expect(g.presented.map((c) => c.scene)).toEqual(['image-backspace']);
  });

  test('cutting a selected picture is refused and asked about', () => {
    const g = guardedEditor('before\n\n![cat](cat.png)\n\nafter\n', made);
    selectNode(g.editor, nodeRange(g.editor, 'image').from);
    const cut = new Event('cut', { bubbles: true, cancelable: true });
    const clipboard = new Map<string, string>();
    Object.defineProperty(cut, 'clipboardData', {
      value: { clearData: () => clipboard.clear(), setData: (k: string, v: string) => clipboard.set(k, v), getData: (k: string) => clipboard.get(k) ?? '' },
    });
    g.editor.view.dom.dispatchEvent(cut);
    expect(g.presented.map((c) => c.scene)).toEqual(['image-backspace']);
    expect(() => nodeRange(g.editor, 'image')).not.toThrow();
  });

  test('dragging a table elsewhere (its removal and its insertion in one change) is asked about', () => {
    const g = guardedEditor(`${TABLE}\n\nmiddle\n\nend\n`, made);
    const table = nodeRange(g.editor, 'table');
    const node = g.editor.state.doc.nodeAt(table.from)!;
    const tr = g.editor.state.tr.delete(table.from, table.to);
    tr.insert(tr.doc.content.size, node).setMeta('uiEvent', 'drop');
    const before = g.editor.state.doc;
    g.editor.view.dispatch(tr);
    expect(g.presented.map((c) => c.ranges[0])).toEqual([{ nodeType: 'table', ...table }]);
    expect(g.editor.state.doc.eq(before)).toBe(true);
  });

  test.each([
    ['Backspace', (g: GuardedEditor) => press(g.editor, 'Backspace')],
    ['typing', (g: GuardedEditor) => typeText(g.editor, 'x')],
  ])('select all and %s over a diagram, a table and two pictures asks once, about all of them', (_name, act) => {
    const g = guardedEditor('```mermaid\ngraph TD; A-->B\n```\n\n![a](a.png)\n\ntext\n\n' + TABLE + '\n\n![b](b.png)\n\nend\n', made);
    const before = g.editor.state.doc;
    g.editor.commands.selectAll();
    act(g);
    expect(g.editor.state.doc.eq(before)).toBe(true);
    expect(g.presented.map((c) => c.scene)).toEqual(['several-structures']);
    const [conflict] = g.presented;
    expect(conflict.ranges.map((r) => r.nodeType)).toEqual(['table', 'image', 'image', 'mermaid']);
    expect(conflict.candidates.map((c) => c.id)).toEqual(['delete-all', 'cancel']);
    expect(conflictSubject(conflict)).toBe('表格、图片 ×2、Mermaid 图表');
    expect(conflict.highlight).toHaveLength(4);
  });

  test.each([
    ['the empty line after a code block', true, '```js\nconst a = 1;\n```\n\nnext\n'],
    ['the line after a code block', false, '```js\nconst a = 1;next\n```\n'],
  ])('Backspace at the start of %s moves into the code without asking', (_name, emptyLine, expected) => {
    const g = guardedEditor('```js\nconst a = 1;\n```\n\nnext\n', made);
    if (emptyLine) g.editor.commands.insertContentAt(nodeRange(g.editor, 'codeBlock').to, { type: 'paragraph' });
    const line = nodeRange(g.editor, 'paragraph', 0);
    selectRange(g.editor, line.from + 1, line.from + 1);
    press(g.editor, 'Backspace');
    expect(g.presented).toEqual([]);
    expect(g.controller.getMarkdown()).toBe(expected);
    const { $from } = g.editor.state.selection;
    expect([$from.parent.type.name, $from.parent.textBetween(0, $from.parentOffset)]).toEqual(['codeBlock', 'const a = 1;']);
  });

  test('Delete at the end of the line above a code block, which would pull its code into the line, asks', () => {
    const g = guardedEditor('above\n\n```js\nconst a = 1;\n```\n', made);
    const line = nodeRange(g.editor, 'paragraph', 0);
    selectRange(g.editor, line.to - 1, line.to - 1);
    press(g.editor, 'Delete');
    expect(g.presented.map((c) => c.scene)).toEqual(['code-block-backspace']);
  });

  test.each([
    ['from the middle of the first item into the third', '- one\n- two\n- three\n', 0, 2, '- onree\n'],
    ['from the line above into the second item', 'above\n\n- one\n- two\n', -1, 1, 'abo\n'],
  ])('a selection across the text of list items, %s, deletes that text without asking', (_name, markdown, fromItem, toItem, expected) => {
    const g = guardedEditor(markdown, made);
    const from = fromItem < 0 ? nodeRange(g.editor, 'paragraph', 0).from + 3 : nodeRange(g.editor, 'listItem', fromItem).from + 4;
    selectRange(g.editor, from, nodeRange(g.editor, 'listItem', toItem).from + 4);
    press(g.editor, 'Backspace');
    expect(g.presented).toEqual([]);
    expect(g.controller.getMarkdown()).toBe(expected);
  });

  test('a picture put on the empty line above a picture passes', () => {
    const g = guardedEditor('above\n\n![a](a.png)\n', made);
    g.editor.commands.insertContentAt(nodeRange(g.editor, 'image').from, { type: 'paragraph' });
    cursorInEmptyParagraph(g.editor);
    insertImages(g.editor, [{ src: 'b.png', alt: '' }]);
    expect(g.presented).toEqual([]);
    expect(g.controller.getMarkdown()).toBe('above\n\n![](b.png)\n\n![a](a.png)\n');
  });

  test.each([
    ['a task item (not asked)', '- [ ] one\n- [ ] two\n- [ ] three\n', 'taskItem', {}, false],
    ['a block quote', 'a\n\n> quote\n\nb\n', 'blockquote', {}, false],
    ['a rule', 'a\n\n---\n\nb\n', 'horizontalRule', {}, false],
    ['a display formula', 'a\n\n$$\nx^2\n$$\n\nb\n', 'mathBlock', {}, false],
    ['a block quote, structural-only without a list', 'a\n\n> quote\n\nb\n', 'blockquote', { mode: 'structural-only', structures: [] }, false],
    ['a list item, structural-only without a list (asked)', '- one\n- two\n- three\n', 'listItem', { mode: 'structural-only', structures: [] }, true],
    ['a block quote, every structure listed', 'a\n\n> quote\n\nb\n', 'blockquote', { structures: [] }, true],
    ['a table, with the guard off', `${TABLE}\n\nb\n`, 'table', { mode: 'off' }, false],
  ] as const)('deleting %s', (_name, markdown, type, settings, asked) => {
    const g = guardedEditor(markdown, made, settings as Partial<DeleteIntentSettings>);
    const nth = type === 'listItem' || type === 'taskItem' ? 1 : 0;
    const range = nodeRange(g.editor, type, nth);
    const before = g.editor.state.doc;
    g.editor.view.dispatch(g.editor.state.tr.delete(range.from, range.to));
    expect(g.presented.length > 0).toBe(asked);
    expect(g.editor.state.doc.eq(before)).toBe(asked);
  });

  test('the program\'s own changes, undo, redo and loading a file pass without asking', () => {
    const g = guardedEditor(`${TABLE}\n\nb\n`, made);
    const table = nodeRange(g.editor, 'table');
    g.editor.view.dispatch(markInternal(g.editor.state.tr.delete(table.from, table.to)));
    expect(g.editor.state.doc.firstChild!.type.name).toBe('paragraph');
    undo(g.editor.state, g.editor.view.dispatch);
    expect(g.editor.state.doc.firstChild!.type.name).toBe('table');
    redo(g.editor.state, g.editor.view.dispatch);
    expect(g.editor.state.doc.firstChild!.type.name).toBe('paragraph');
    press(g.editor, 'Backspace');
    g.controller.setMarkdown('just text\n');
    expect(g.controller.getMarkdown()).toBe('just text\n');
    expect(g.presented).toEqual([]);
  });

  test('Enter before a diagram passes, with what other plugins append to it', () => {
    const g = guardedEditor('Intro.\n\nAfter.\n\n```mermaid\ngraph TD\n```\n', made);
    const after = nodeRange(g.editor, 'paragraph', 1);
    selectRange(g.editor, after.from + 1, after.from + 1);
    press(g.editor, 'Enter');
    expect(g.presented).toEqual([]);
    expect(() => nodeRange(g.editor, 'mermaid')).not.toThrow();
    expect(g.controller.getMarkdown()).toContain('```mermaid\ngraph TD\n```');
  });

  test.each([
    ['a diagram\'s attributes rewritten in place', 'a\n\n```mermaid\ngraph TD\n```\n\nb\n', 'mermaid', (g: Editor, pos: number) =>
      g.state.tr.setNodeMarkup(pos, undefined, { ...g.state.doc.nodeAt(pos)!.attrs, code: 'graph LR' })],
    ['a code block\'s language changed', 'a\n\n```js\nx\n```\n\nb\n', 'codeBlock', (g: Editor, pos: number) =>
      g.state.tr.setNodeMarkup(pos, undefined, { ...g.state.doc.nodeAt(pos)!.attrs, language: 'ts' })],
    ['a code block turned into a paragraph', 'a\n\n```js\nx\n```\n\nb\n', 'codeBlock', (g: Editor, pos: number) =>
      g.state.tr.setBlockType(pos + 1, pos + 1, g.schema.nodes.paragraph)],
    ['a list item lifted out of its list', 'a\n\n- one\n- two\n', 'listItem', (g: Editor, pos: number) => {
      let lifted: Transaction | null = null;
      const state = g.state.apply(g.state.tr.setSelection(TextSelection.create(g.state.doc, pos + 2)));
      liftListItem(g.schema.nodes.listItem)(state, (tr) => (lifted = tr));
      return lifted!;
    }],
  ])('%s passes', (_name, markdown, type, change) => {
    const g = guardedEditor(markdown, made);
    const { from } = nodeRange(g.editor, type);
    const before = g.editor.state.doc;
    g.editor.view.dispatch(change(g.editor, from));
    expect(g.presented).toEqual([]);
    expect(g.editor.state.doc.eq(before)).toBe(false);
  });

  test('a change whose examination fails is not applied, and the failure is logged', () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const host = { settings: () => { throw new Error('broken settings'); }, present: () => {} };
    const g = guardedEditor(`${TABLE}\n\nb\n`, made, {}, host);
    const table = nodeRange(g.editor, 'table');
    const before = g.editor.state.doc;
    g.editor.view.dispatch(g.editor.state.tr.delete(table.from, table.to));
    expect(g.editor.state.doc.eq(before)).toBe(true);
    expect(errors).toHaveBeenCalledWith(expect.stringContaining('[quirevale] delete guard'), expect.any(Error));
    errors.mockRestore();
  });

  test('typing over a selection in plain text and deleting a letter after Backspace pass', () => {
    const g = guardedEditor(`hello world\n\n${TABLE}\n`, made);
    selectRange(g.editor, 1, 6);
    typeText(g.editor, 'J');
    press(g.editor, 'Backspace');
    g.editor.view.dispatch(g.editor.state.tr.delete(1, 2));
    expect(g.editor.state.doc.firstChild!.textContent).toBe(" world");
    expect(g.presented).toEqual([]);
  });
});
