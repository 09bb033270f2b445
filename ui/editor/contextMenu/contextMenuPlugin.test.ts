// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it, test } from 'vitest';
import { editorEnvironment } from '../environment';
import { EditorController } from '../EditorController.svelte';
import { createTestEditor, placeCursor, pressKey } from '../testing/editorKit';
import type { ContextMenuItem } from './contextMenuItem';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
  document.body.innerHTML = '';
});

/** An editor on `markdown` whose menus are recorded instead of shown; the checker refuses the words of `misspelled`. */
function withMenu(markdown: string, misspelled: Record<string, string[]> = {}) {
  const opened: { x: number; y: number; ids: string[] }[] = [];
  let shown: readonly ContextMenuItem[] = [];
  const lookedUp: string[] = [];
  const env = editorEnvironment({
    menu: {
      open: (x: number, y: number, items: readonly ContextMenuItem[]) => {
        shown = items;
        opened.push({ x, y, ids: items.map((item) => item.id) });
      },
      update: (previous, items) => {
        if (previous === shown) shown = items;
      },
      readClipboardText: async () => '',
      writeClipboardText: async () => {},
      reportError: () => {},
    },
    spelling: {
      lookUp: async (word) => {
        lookedUp.push(word);
        return { misspelled: word in misspelled, suggestions: misspelled[word] ?? [] };
      },
    },
  });
  editor = createTestEditor(undefined, [], env);
  const controller = new EditorController();
  controller.setEditor(editor);
  controller.setMarkdown(markdown);
  return { editor, controller, opened, lookedUp, shown: () => shown.map((item) => item.id), run: (id: string) => shown.find((item) => item.id === id)!.run() };
}

describe('asking for the menu', () => {
  test.each<[string, KeyboardEventInit & { key: string }, boolean]>([
    ['the context-menu key', { key: 'ContextMenu' }, true],
    ['Shift+F10', { key: 'F10', shiftKey: true }, true],
    ['F10 alone', { key: 'F10' }, false],
    ['Ctrl+Shift+F10', { key: 'F10', shiftKey: true, ctrlKey: true }, false],
  ])('%s at the cursor', (_name, { key, ...modifiers }, opens) => {
    const { editor, opened } = withMenu('Some text.\n');
    placeCursor(editor, 3);
    expect(pressKey(editor, key, modifiers)).toBe(opens);
    expect(opened.map((menu) => menu.ids)).toEqual(opens ? [['text-cut', 'text-copy', 'text-paste', 'text-select-all']] : []);
  });

  it('the keyboard opens the menu of a selected picture', () => {
    const { editor, opened } = withMenu('![pic](a.png)\n\nText.\n');
    (editor.view.nodeDOM(0) as HTMLElement).dataset.testid = 'image-block';
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, 0)));
    pressKey(editor, 'ContextMenu');
    expect(opened[0].ids).toEqual(['image-zoom', 'image-copy-path', 'image-copy-alt', 'image-delete']);
  });

  it('a right-click opens the menu at the pointer instead of the web view’s', () => {
    const { editor, opened } = withMenu('Some text.\n');
    const paragraph = editor.view.dom.querySelector('p')!;
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 70, button: 2 });
    paragraph.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(opened).toEqual([{ x: 40, y: 70, ids: ['text-cut', 'text-copy', 'text-paste', 'text-select-all'] }]);
  });

  it('a read-only editor keeps its hands off', () => {
    const { editor, opened } = withMenu('Some text.\n');
    editor.setEditable(false);
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    editor.view.dom.querySelector('p')!.dispatchEvent(event);
    expect(pressKey(editor, 'ContextMenu')).toBe(false);
    expect(opened).toEqual([]);
  });
});

describe('spelling replacements', () => {
  const TEXT_IDS = ['text-cut', 'text-copy', 'text-paste', 'text-select-all'];
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('come first in the menu over a misspelled word, and one replaces it', async () => {
    const menu = withMenu('A wrnog word.\n\nAnother wrnog.\n', { wrnog: ['wrong', 'wring'] });
    placeCursor(menu.editor, 5);
    pressKey(menu.editor, 'ContextMenu');
    await settle();
    expect(menu.lookedUp).toEqual(['wrnog']);
    expect(menu.shown()).toEqual(['spelling-suggestion-0', 'spelling-suggestion-1', ...TEXT_IDS]);
    await menu.run('spelling-suggestion-0');
    expect(menu.controller.getMarkdown()).toBe('A wrong word.\n\nAnother wrnog.\n');
  });

  it('leave the menu as it is over a word spelled right', async () => {
    const menu = withMenu('A fine word.\n');
    placeCursor(menu.editor, 5);
    pressKey(menu.editor, 'ContextMenu');
    await settle();
    expect(menu.lookedUp).toEqual(['fine']);
    expect(menu.shown()).toEqual(TEXT_IDS);
  });

  test.each([
    ['a code block', '```\nwrnog\n```\n', 3],
    ['inline code', 'A `wrnog` x.\n', 5],
  ])('are never asked for in %s', async (_name, markdown, pos) => {
    const menu = withMenu(markdown, { wrnog: ['wrong'] });
    placeCursor(menu.editor, pos);
    pressKey(menu.editor, 'ContextMenu');
    await settle();
    expect(menu.lookedUp).toEqual([]);
    expect(menu.shown()).not.toContain('spelling-suggestion-0');
  });
});
