// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { CellSelection } from '@tiptap/pm/tables';
import { TextSelection, type Transaction } from '@tiptap/pm/state';
import { afterEach, describe, expect, it, test, vi } from 'vitest';
import { registerFormulaView } from '../formulaViews';
import { isInternalChange } from '../internalChange';
import { loadedEditor, placeCursor } from '../testing/editorKit';
import { buildContextMenuItems } from './buildContextMenuItems';
import type { ContextMenuItem, ContextMenuServices, MenuPointer } from './contextMenuItem';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

const DOCUMENT = [
  'Intro with [a link](https://example.com/a) here.',
  '| a | b |\n| - | - |\n| [cell link](https://t.example/) | two |',
  '```mermaid\ngraph TD\n```',
  '```mermaid\n```',
  '![Alt text](pics/a.png)',
  'Inline $x^2$ formula.',
  '$$\nE=mc^2\n$$',
  'Plain text here.',
].join('\n\n') + '\n';

/** What the entries asked of the page. */
function fakeServices(clipboard = '') {
  const calls: string[] = [];
  let held = clipboard;
  const services: ContextMenuServices = {
    openUrl: (href) => void calls.push(`open ${href}`),
    readClipboardText: async () => held,
    writeClipboardText: async (text) => {
      held = text;
      calls.push(`copy ${text}`);
    },
    openLinkDialog: (initial) => void calls.push(`link ${initial.href} | ${initial.text}`),
    openImage: (src, alt) => void calls.push(`image ${src} | ${alt}`),
    reportError: (message) => void calls.push(`error ${message}`),
  };
  return { services, calls, clipboard: () => held };
}

function load(markdown = DOCUMENT) {
  const { controller, editor } = loadedEditor(markdown, made);
  const transactions: Transaction[] = [];
  editor.on('transaction', ({ transaction }) => void transactions.push(transaction));
  return { controller, editor, transactions };
}

/** The position of the `index`-th node of `type`. */
function nodePos(editor: Editor, type: string, index = 0): number {
  const found: number[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === type) found.push(pos);
  });
  if (found[index] === undefined) throw new Error(`no ${type} #${index}`);
  return found[index];
}

function textPos(editor: Editor, text: string): number {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isText && node.text!.includes(text)) at = pos + node.text!.indexOf(text);
    return at < 0;
  });
  if (at < 0) throw new Error(`no text ${text}`);
  return at;
}

/** The drawing of a node, marked as its view marks it in the page. */
function drawn(editor: Editor, type: string, testId: string, index = 0): HTMLElement {
  const element = editor.view.nodeDOM(nodePos(editor, type, index)) as HTMLElement;
  element.setAttribute('data-testid', testId);
  return element;
}

function textElement(editor: Editor, text: string): Element {
  const { node } = editor.view.domAtPos(textPos(editor, text) + 1);
  return node instanceof Element ? node : node.parentElement!;
}

// No layout here: the pointer's coordinates name no position, the element does.
const at = (target: Element): MenuPointer => ({ target, clientX: Number.NaN, clientY: Number.NaN });

const ids = (items: ContextMenuItem[]) => items.map((item) => item.id);
const enabled = (items: ContextMenuItem[]) => items.filter((item) => !item.disabled).map((item) => item.id);
const entry = (items: ContextMenuItem[], id: string) => items.find((item) => item.id === id)!;

const LINK = ['link-open', 'link-copy', 'link-edit', 'link-remove'];
const DIAGRAM = ['diagram-edit', 'diagram-refresh', 'diagram-copy', 'diagram-delete'];
const IMAGE = ['image-zoom', 'image-copy-path', 'image-copy-alt', 'image-delete'];
const FORMULA = ['math-edit', 'math-copy'];
const TABLE = ['table-row-after', 'table-col-after', 'table-merge', 'table-delete'];
const TEXT = ['text-cut', 'text-copy', 'text-paste', 'text-select-all'];

describe('the entries follow what is under the pointer', () => {
  test.each<[string, (editor: Editor) => Element, string[], string[]]>([
    ['a link', (e) => e.view.dom.querySelector('a')!, LINK, LINK],
    ['a link inside a table cell, with the cursor in the table', (e) => {
      placeCursor(e, textPos(e, 'two'));
      return e.view.dom.querySelectorAll('a')[1];
    }, LINK, LINK],
    ['a diagram', (e) => drawn(e, 'mermaid', 'mermaid-block'), DIAGRAM, DIAGRAM],
    ['a diagram with empty source', (e) => drawn(e, 'mermaid', 'mermaid-block', 1), DIAGRAM, ['diagram-edit', 'diagram-refresh', 'diagram-delete']],
    ['a picture', (e) => drawn(e, 'image', 'image-block'), IMAGE, IMAGE],
    ['an inline formula', (e) => drawn(e, 'mathInline', 'math-inline'), FORMULA, FORMULA],
    ['a display formula', (e) => drawn(e, 'mathBlock', 'math-block'), FORMULA, FORMULA],
    ['a table cell holding the cursor', (e) => {
      placeCursor(e, textPos(e, 'two'));
      return textElement(e, 'two');
    }, TABLE, ['table-row-after', 'table-col-after', 'table-delete']],
    ['plain text without a selection', (e) => {
      placeCursor(e, textPos(e, 'Plain'));
      return textElement(e, 'Plain');
    }, TEXT, ['text-paste', 'text-select-all']],
    ['plain text with a selection', (e) => {
      const from = textPos(e, 'Plain');
      e.view.dispatch(e.state.tr.setSelection(TextSelection.create(e.state.doc, from, from + 5)));
      return textElement(e, 'Plain');
    }, TEXT, TEXT],
  ])('%s', (_name, target, expected, expectedEnabled) => {
    const { editor } = load();
    const items = buildContextMenuItems(editor, at(target(editor)), fakeServices().services);
    expect(ids(items)).toEqual(expected);
    expect(enabled(items)).toEqual(expectedEnabled);
    expect(items[0].separatorBefore ?? false).toBe(false);
  });

  it('labels, icons, shortcuts and separators are those of each menu', () => {
    const { editor } = load();
    placeCursor(editor, textPos(editor, 'Plain'));
    const look = (items: ContextMenuItem[]) =>
      items.map((item) => [item.label, item.icon, item.shortcut ?? '', item.danger ? 'danger' : '', item.separatorBefore ? '|' : '']);
    const { services } = fakeServices();
    expect(look(buildContextMenuItems(editor, at(textElement(editor, 'Plain')), services))).toEqual([
      ['剪切', 'eraser', 'Ctrl+X', '', ''],
      ['复制', 'copy', 'Ctrl+C', '', ''],
      ['粘贴', 'file-plus', 'Ctrl+V', '', ''],
      ['全选', 'check', 'Ctrl+A', '', '|'],
    ]);
    expect(look(buildContextMenuItems(editor, at(editor.view.dom.querySelector('a')!), services))).toEqual([
      ['用浏览器打开', 'external-link', '', '', ''],
      ['复制链接地址', 'copy', '', '', ''],
      ['编辑链接…', 'link', '', '', '|'],
      ['移除链接', 'eraser', '', 'danger', ''],
    ]);
    expect(look(buildContextMenuItems(editor, at(drawn(editor, 'mermaid', 'mermaid-block')), services))).toEqual([
      ['编辑源码', 'code-block', '', '', ''],
      ['重新渲染', 'refresh', '', '', ''],
      ['复制图表源码', 'copy', '', '', '|'],
      ['删除整个图表', 'trash', '', 'danger', ''],
    ]);
    expect(look(buildContextMenuItems(editor, at(drawn(editor, 'image', 'image-block')), services))).toEqual([
      ['放大查看', 'zoom-in', '', '', ''],
      ['复制图片路径', 'copy', '', '', '|'],
      ['复制替代文本', 'type', '', '', ''],
      ['删除图片', 'trash', '', 'danger', '|'],
    ]);
    expect(look(buildContextMenuItems(editor, at(drawn(editor, 'mathInline', 'math-inline')), services))).toEqual([
      ['编辑公式', 'sigma', '', '', ''],
      ['复制 LaTeX 源码', 'copy', '', '', ''],
    ]);
    placeCursor(editor, textPos(editor, 'two'));
    expect(look(buildContextMenuItems(editor, at(textElement(editor, 'two')), services))).toEqual([
      ['在下方插入行', 'rows', '', '', ''],
      ['在右侧插入列', 'columns', '', '', ''],
      ['合并选中单元格', 'merge', '', '', '|'],
      ['删除整个表格', 'trash', '', 'danger', '|'],
    ]);
  });
});

describe('what the entries do', () => {
  it('link entries open, copy, edit and remove the link under the pointer', async () => {
    const { editor, controller } = load();
    const { services, calls } = fakeServices();
    const items = buildContextMenuItems(editor, at(editor.view.dom.querySelector('a')!), services);
    for (const id of ['link-open', 'link-copy', 'link-edit']) await entry(items, id).run();
    expect(calls).toEqual(['open https://example.com/a', 'copy https://example.com/a', 'link https://example.com/a | a link']);
    await entry(items, 'link-remove').run();
    expect(controller.getMarkdown().split('\n')[0]).toBe('Intro with a link here.');
  });

  it('a link without an address can be edited and removed, not opened or copied', () => {
    const { editor } = load('See [nothing]() here.\n');
    const items = buildContextMenuItems(editor, at(editor.view.dom.querySelector('a')!), fakeServices().services);
    expect(enabled(items)).toEqual(['link-edit', 'link-remove']);
  });

  it('a diagram copies its source and is deleted whole without the delete guard asking', async () => {
    const { editor, controller, transactions } = load();
    const { services, calls } = fakeServices();
    const card = drawn(editor, 'mermaid', 'mermaid-block');
    const pressed: string[] = [];
    for (const testId of ['mermaid-edit', 'mermaid-refresh']) {
      const button = document.createElement('button');
      button.dataset.testid = testId;
      button.addEventListener('click', () => pressed.push(testId));
      card.appendChild(button);
    }
    const items = buildContextMenuItems(editor, at(card), services);
    for (const id of ['diagram-edit', 'diagram-refresh', 'diagram-copy']) await entry(items, id).run();
    expect(pressed).toEqual(['mermaid-edit', 'mermaid-refresh']);
    expect(calls).toEqual(['copy graph TD']);
    await entry(items, 'diagram-delete').run();
    expect(controller.getMarkdown()).not.toContain('graph TD');
    expect(controller.getMarkdown()).toContain('```mermaid\n```');
    expect(isInternalChange(transactions.filter((tr) => tr.docChanged).at(-1)!)).toBe(true);
  });

  it('a diagram with empty source is deleted, the other one stays', async () => {
    const { editor, controller } = load();
    const items = buildContextMenuItems(editor, at(drawn(editor, 'mermaid', 'mermaid-block', 1)), fakeServices().services);
    await entry(items, 'diagram-delete').run();
    expect(controller.getMarkdown()).toBe(DOCUMENT.replace('```mermaid\n```\n\n', ''));
  });

  it('a picture opens in the viewer, copies its path and text, and is deleted whole', async () => {
    const { editor, controller, transactions } = load();
    const { services, calls } = fakeServices();
    const items = buildContextMenuItems(editor, at(drawn(editor, 'image', 'image-block')), services);
    for (const id of ['image-zoom', 'image-copy-path', 'image-copy-alt']) await entry(items, id).run();
    expect(calls).toEqual(['image pics/a.png | Alt text', 'copy pics/a.png', 'copy Alt text']);
    await entry(items, 'image-delete').run();
    expect(controller.getMarkdown()).toBe(DOCUMENT.replace('![Alt text](pics/a.png)\n\n', ''));
    expect(isInternalChange(transactions.filter((tr) => tr.docChanged).at(-1)!)).toBe(true);
  });

  it('an inline formula copies exactly its LaTeX and opens its own source field', async () => {
    const { editor } = load();
    const { services, calls } = fakeServices();
    const formula = drawn(editor, 'mathInline', 'math-inline');
    const startEdit = vi.fn();
    registerFormulaView(formula, { startEdit });
    const items = buildContextMenuItems(editor, at(formula), services);
    await entry(items, 'math-copy').run();
    await entry(items, 'math-edit').run();
    expect(calls).toEqual(['copy x^2']);
    expect(startEdit).toHaveBeenCalledOnce();
  });

  it('table entries add a row and a column, merge selected cells and delete the table without asking', async () => {
    const { editor, controller, transactions } = load('| a | b |\n| - | - |\n| 1 | 2 |\n\nAfter.\n');
    const { services } = fakeServices();
    placeCursor(editor, textPos(editor, '1'));
    const cell = () => textElement(editor, '1');
    await entry(buildContextMenuItems(editor, at(cell()), services), 'table-row-after').run();
    placeCursor(editor, textPos(editor, '1'));
    await entry(buildContextMenuItems(editor, at(cell()), services), 'table-col-after').run();
    expect(controller.getMarkdown()).toBe('| a |   | b |\n| - | - | - |\n| 1 |   | 2 |\n|   |   |   |\n\nAfter.\n');

    const cells: number[] = [];
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === 'tableCell' && cells.length < 4) cells.push(pos);
    });
    editor.view.dispatch(editor.state.tr.setSelection(CellSelection.create(editor.state.doc, cells[0], cells[1])));
    const merging = buildContextMenuItems(editor, at(cell()), services);
    expect(entry(merging, 'table-merge').disabled).toBe(false);
    await entry(merging, 'table-merge').run();
    expect(editor.state.doc.firstChild!.child(1).childCount).toBe(2);

    placeCursor(editor, textPos(editor, 'a'));
    await entry(buildContextMenuItems(editor, at(cell()), services), 'table-delete').run();
    expect(controller.getMarkdown()).toBe('After.\n');
    expect(isInternalChange(transactions.filter((tr) => tr.docChanged).at(-1)!)).toBe(true);
  });

  it('text entries cut and copy through the clipboard, paste its text as text, and select all', async () => {
    const { editor, controller, transactions } = load('First para.\n\nSecond <b>para</b>.\n');
    const clip = fakeServices();
    const from = textPos(editor, 'para.');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, from + 4)));
    const target = () => textElement(editor, 'First');
    await entry(buildContextMenuItems(editor, at(target()), clip.services), 'text-copy').run();
    expect(clip.clipboard()).toBe('para');
    await entry(buildContextMenuItems(editor, at(target()), clip.services), 'text-cut').run();
    expect(clip.clipboard()).toBe('para');
    expect(isInternalChange(transactions.filter((tr) => tr.docChanged).at(-1)!)).toBe(true);
    expect(controller.getMarkdown()).toBe('First .\n\nSecond <b>para</b>.\n');

    // Markup on the clipboard is text, never elements.
    const markup = fakeServices('<img src=x onerror=alert(1)>');
    placeCursor(editor, textPos(editor, '.'));
    await entry(buildContextMenuItems(editor, at(target()), markup.services), 'text-paste').run();
    expect(editor.state.doc.firstChild!.textContent).toBe('First <img src=x onerror=alert(1)>.');
    expect(editor.view.dom.querySelector('img')).toBeNull();

    await entry(buildContextMenuItems(editor, at(target()), clip.services), 'text-select-all').run();
    expect([editor.state.selection.from, editor.state.selection.to]).toEqual([0, editor.state.doc.content.size]);
  });

  it('a cut of several blocks puts them on the clipboard a line apart', async () => {
    const { editor, controller } = load('One.\n\nTwo.\n\nThree.\n');
    const clip = fakeServices();
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, textPos(editor, 'One'), textPos(editor, 'Three'))));
    await entry(buildContextMenuItems(editor, at(textElement(editor, 'One')), clip.services), 'text-cut').run();
    expect(clip.clipboard()).toBe('One.\nTwo.\n');
    expect(controller.getMarkdown()).toBe('Three.\n');
  });

  test.each<[string, string, string, string]>([
    ['one line into a paragraph', 'Text.\n', 'one line', 'Tone lineext.\n'],
    ['lines into a paragraph, the ends joining its text', 'Text.\n', 'a\nb\r\nc', 'Ta\n\nb\n\ncext.\n'],
    ['lines into code, as they are', '```\nxy\n```\n', 'a\nb', '```\nxa\nby\n```\n'],
  ])('pasting %s', async (_name, markdown, clipboard, expected) => {
    const { editor, controller } = load(markdown);
    placeCursor(editor, 2);
    await entry(buildContextMenuItems(editor, at(editor.view.dom.firstElementChild!), fakeServices(clipboard).services), 'text-paste').run();
    expect(controller.getMarkdown()).toBe(expected);
  });

  it('pasting an empty clipboard changes nothing', async () => {
    const { editor, controller } = load('Text.\n');
    placeCursor(editor, 2);
    await entry(buildContextMenuItems(editor, at(textElement(editor, 'Text')), fakeServices('').services), 'text-paste').run();
    expect(controller.getMarkdown()).toBe('Text.\n');
  });
});
