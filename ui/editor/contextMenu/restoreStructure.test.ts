// @vitest-environment jsdom
import type { Editor, JSONContent } from '@tiptap/core';
import { NodeSelection, TextSelection, type Transaction } from '@tiptap/pm/state';
import { afterEach, describe, expect, it, test } from 'vitest';
import { isInternalChange } from '../internalChange';
import { loadedEditor, placeCursor } from '../testing/editorKit';
import { buildContextMenuItems } from './buildContextMenuItems';
import type { ContextMenuServices } from './contextMenuItem';
import { NOT_IN_TEXT_BLOCK, NOT_STRUCTURE_SOURCE, restoreStructure } from './restoreStructure';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

// Blocks whose own spelling a rewrite would change: they must come back byte for byte.
const BEFORE = 'Setext title\n============';
const AFTER = '* star item\n* another\n\n__bold__  words';

function load(markdown: string) {
  const { controller, editor } = loadedEditor(markdown, made);
  const transactions: Transaction[] = [];
  editor.on('transaction', ({ transaction }) => void transactions.push(transaction));
  return { controller, editor, transactions };
}

/** A paragraph holding `lines` a hard line break apart, as merging a structure as text leaves it. */
function mergedParagraph(lines: string[]): JSONContent {
  return {
    type: 'paragraph',
    content: lines.flatMap((line, index) => [
      ...(index > 0 ? [{ type: 'hardBreak' }] : []),
      ...(line ? [{ type: 'text', text: line }] : []),
    ]),
  };
}

/** The document BEFORE, the paragraph of `lines`, AFTER; the cursor in that paragraph. */
function withMerged(lines: string[]) {
  const loaded = load(`${BEFORE}\n\nMARK\n\n${AFTER}\n`);
  const { editor } = loaded;
  let at = -1;
  editor.state.doc.forEach((node, pos) => {
    if (node.textContent === 'MARK') at = pos;
  });
  const paragraph = editor.schema.nodeFromJSON(mergedParagraph(lines));
  editor.view.dispatch(editor.state.tr.replaceWith(at, at + 'MARK'.length + 2, paragraph));
  placeCursor(editor, at + 1);
  return { ...loaded, paragraphPos: at };
}

function services() {
  const errors: string[] = [];
  const value: ContextMenuServices = {
    openUrl: () => {},
    readClipboardText: async () => '',
    writeClipboardText: async () => {},
    openLinkDialog: () => {},
    openImage: () => {},
    reportError: (message) => void errors.push(message),
  };
  return { value, errors };
}

function menuAt(editor: Editor, pos: number, menuServices = services().value) {
  const { node } = editor.view.domAtPos(pos);
  const target = node instanceof Element ? node : node.parentElement;
  return buildContextMenuItems(editor, { target, clientX: Number.NaN, clientY: Number.NaN }, menuServices);
}

const TABLE = ['| a | b |', '| :- | -: |', '| 1 | 2 |'];

describe('the restore entry', () => {
  it('a table merged as text, without a selection: the menu starts with 还原为表格, which restores it to save as the merged text', async () => {
    const { editor, controller, transactions, paragraphPos } = withMerged(TABLE);
    const items = menuAt(editor, paragraphPos + 2);
    expect(items.map((item) => item.id)).toEqual(['restore-structure', 'text-cut', 'text-copy', 'text-paste', 'text-select-all']);
    expect([items[0].label, items[0].icon, items[1].separatorBefore]).toEqual(['还原为表格', 'table', true]);
    await items[0].run();
    expect(isInternalChange(transactions.filter((tr) => tr.docChanged).at(-1)!)).toBe(true);
    expect(editor.state.doc.child(1).type.name).toBe('table');
    expect(editor.state.selection.$from.node(1).type.name).toBe('table');
    expect(controller.getMarkdown()).toBe(`${BEFORE}\n\n${TABLE.join('\n')}\n\n${AFTER}\n`);
  });

  it('a table typed as plain lines, one paragraph each, is restored from a selection over them', async () => {
    const { editor, controller } = load(`${BEFORE}\n\n${TABLE.join('\n\n')}\n\n${AFTER}\n`);
    expect(editor.state.doc.childCount).toBe(6);
    const from = editor.state.doc.child(0).nodeSize + 1;
    const to = from - 1 + editor.state.doc.child(1).nodeSize + editor.state.doc.child(2).nodeSize + editor.state.doc.child(3).nodeSize - 1;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
    const items = menuAt(editor, from);
    expect(items[0].label).toBe('还原为表格');
    await items[0].run();
    expect(editor.state.doc.childCount).toBe(4);
    expect(controller.getMarkdown()).toBe(`${BEFORE}\n\n${TABLE.join('\n')}\n\n${AFTER}\n`);
  });

  test.each<[string, string[], string, string]>([
    ['a display formula on one line', ['$$x$$'], '还原为公式', 'mathBlock'],
    ['a display formula on its lines', ['$$', 'E=mc^2', '$$'], '还原为公式', 'mathBlock'],
    ['a fenced diagram', ['```mermaid', 'graph TD', '```'], '还原为图表', 'mermaid'],
    ['a fenced code block', ['```js', 'let a = 1;', '```'], '还原为代码块', 'codeBlock'],
  ])('%s is offered and restored', async (_name, lines, label, type) => {
    const { editor, paragraphPos } = withMerged(lines);
    const [first] = menuAt(editor, paragraphPos + 1);
    expect(first.label).toBe(label);
    await first.run();
    expect(editor.state.doc.child(1).type.name).toBe(type);
  });

  it('a pipe row without a delimiter row gets the disabled hint', () => {
    const { editor, paragraphPos } = withMerged(['| a | b |']);
    const [first] = menuAt(editor, paragraphPos + 1);
    expect([first.id, first.label, first.icon, first.disabled]).toEqual(['restore-structure-hint', '还原为结构（先选中源码）', 'info', true]);
  });

  it('plain text gets no restore entry', () => {
    const { editor, paragraphPos } = withMerged(['Just words']);
    expect(menuAt(editor, paragraphPos + 1)[0].id).toBe('text-cut');
  });

  it('a code block whose language is mermaid becomes a diagram of its text', async () => {
    const { editor, controller } = load('```\ngraph LR\n  A --> B\n```\n\nAfter.\n');
    editor.view.dispatch(editor.state.tr.setNodeAttribute(0, 'language', 'mermaid'));
    placeCursor(editor, 3);
    const [first] = menuAt(editor, 3);
    expect(first.label).toBe('还原为图表');
    await first.run();
    expect(editor.state.doc.firstChild!.type.name).toBe('mermaid');
    expect(editor.state.doc.firstChild!.attrs.code).toBe('graph LR\n  A --> B');
    expect(controller.getMarkdown()).toBe('```mermaid\ngraph LR\n  A --> B\n```\n\nAfter.\n');
  });

  it('a selection inside a paragraph splits it around the restored table', async () => {
    const { editor } = withMerged(['intro', ...TABLE, 'outro']);
    const doc = editor.state.doc;
    const text = doc.child(1);
    const start = doc.child(0).nodeSize + 1;
    const from = start + 'intro'.length + 1;
    const to = start + text.content.size - 'outro'.length - 1;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, from, to)));
    const [first] = menuAt(editor, from);
    expect(first.label).toBe('还原为表格');
    await first.run();
    const types: string[] = [];
    editor.state.doc.forEach((node) => types.push(node.type.name));
    expect(types.slice(1, 4)).toEqual(['paragraph', 'table', 'paragraph']);
    expect(editor.state.doc.child(1).textContent).toBe('intro');
    expect(editor.state.doc.child(3).textContent).toBe('outro');
  });

  it('a restore that fails shows its reason', async () => {
    const errors = services();
    // Pipes over a row of dashes that Markdown reads as a heading, not a table.
    const { editor, paragraphPos } = withMerged(['a | b', '---']);
    const [first] = menuAt(editor, paragraphPos + 1, errors.value);
    expect(first.label).toBe('还原为表格');
    await first.run();
    expect(errors.errors).toEqual([NOT_STRUCTURE_SOURCE]);
    expect(editor.state.doc.child(1).type.name).toBe('paragraph');
  });
});

describe('restoreStructure', () => {
  it('without a range restores the text block at the cursor', () => {
    const { editor } = withMerged(TABLE);
    expect(restoreStructure(editor)).toEqual({ ok: true, kind: 'table' });
    expect(editor.state.doc.child(1).type.name).toBe('table');
  });

  it('fails outside any text block', () => {
    const { editor } = load('![pic](a.png)\n\nText.\n');
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, 0)));
    expect(restoreStructure(editor)).toEqual({ ok: false, reason: NOT_IN_TEXT_BLOCK });
  });

  it('fails on text that is no structure source, changing nothing', () => {
    const { editor, controller } = load('Plain words.\n');
    placeCursor(editor, 2);
    expect(restoreStructure(editor)).toEqual({ ok: false, reason: NOT_STRUCTURE_SOURCE });
    expect(controller.getMarkdown()).toBe('Plain words.\n');
  });
});

