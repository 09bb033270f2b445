// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { EditorController } from './EditorController.svelte';
import { createTestEditor, pressKey, typeText } from './testing/editorKit';

// A Markdown list item may start with any block, and a code block may sit
// directly in an item. Such items load as valid documents and keep their
// keys: Enter in code adds a line, Enter elsewhere starts a new item.

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function load(markdown: string): EditorController {
  editor = createTestEditor();
  const controller = new EditorController();
  controller.setEditor(editor);
  controller.setMarkdown(markdown);
  return controller;
}

function cursorAtEndOf(text: string): void {
  const doc = editor!.state.doc;
  let found = -1;
  doc.descendants((node, pos) => {
    if (found < 0 && node.isTextblock && node.textContent === text) found = pos + 1 + node.content.size;
    return found < 0;
  });
  editor!.view.dispatch(editor!.state.tr.setSelection(TextSelection.create(doc, found)));
}

const CODE_FIRST = '1. ```bash\n   npm i\n   ```\n2. next\n';

describe('list items that start with another block', () => {
  test.each([
    ['a fence', CODE_FIRST],
    ['a heading', '- # head\n- b\n'],
    ['a quote', '- > q\n- b\n'],
    ['a table', '- | a |\n  | - |\n  | 1 |\n- b\n'],
    ['a fence, in a task list', '- [ ] t\n- ```\n  c\n  ```\n'],
  ])('%s: load as a valid document and save unchanged', (_name, markdown) => {
    const controller = load(markdown);
    expect(() => editor!.state.doc.check()).not.toThrow();
    expect(controller.getMarkdown()).toBe(markdown);
  });
});

describe('Enter and Tab in list items', () => {
  test.each([
    ['in a code block that starts an item, adds a line', CODE_FIRST, 'npm i', ['Enter'], '1. ```bash\n   npm i\n   x\n   ```\n2. next\n'],
    ['in a code block later in an item, adds a line', '- run:\n\n  ```\n  a\n  ```\n', 'a', ['Enter'], '- run:\n  ```\n  a\n  x\n  ```\n'],
    ['three times at the end of code, leaves the code within the item', CODE_FIRST, 'npm i', ['Enter', 'Enter', 'Enter'], '1. ```bash\n   npm i\n   ```\n   x\n2. next\n'],
    ['after a heading that starts an item, starts a new item', '- # head\n- b\n', 'head', ['Enter'], '- # head\n- x\n- b\n'],
    ['after a paragraph, starts a new item', '- a\n- b\n', 'a', ['Enter'], '- a\n- x\n- b\n'],
    ['Tab in a code block in a later item indents the code', '- a\n- ```\n  c\n  ```\n', 'c', ['Tab'], '- a\n- ```\n  c  x\n  ```\n'],
    ['Tab in a paragraph of a later item sinks the item', '- a\n- b\n', 'b', ['Tab'], '- a\n  - bx\n'],
  ])('%s', (_name, markdown, at, keys, expected) => {
    const controller = load(markdown);
    cursorAtEndOf(at);
    for (const key of keys) pressKey(editor!, key);
    typeText(editor!, 'x');
    expect(editor!.state.doc.check()).toBeUndefined();
    expect(controller.getMarkdown()).toBe(expected);
  });
});
