// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { EditorController } from './EditorController.svelte';
import { DEFERRED_BLOCKS, drawAllDeferred, drawDeferredAt } from './deferredBlocks';
import { Selection } from '@tiptap/pm/state';
import { createTestEditor, cursorAtEndOf, pressKey, typeText, loadedEditor } from './testing/editorKit';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

/** A document of short sections well past the size that is drawn whole, in CR LF with odd spacing. */
function largeDocument(): string {
  const sections: string[] = [];
  for (let i = 0; i < 700; i += 1) {
    sections.push(
      `## Section ${i}\r\n\r\nParagraph ${i} with *emphasis*, a [link][ref] and text that runs on for a while.\r\n\r\n` +
        `- item a ${i}\r\n- item b\r\n\r\n\r\n| a | b |\r\n|---|:-:|\r\n| ${i} | x |\r\n\r\n` +
        '```js\r\nconst x = 1;\r\n```\r\n',
    );
  }
  return `${sections.join('\r\n')}\r\n[ref]: https://example.com/x\r\nLast paragraph.\r\n`;
}

function loaded(text: string): { controller: EditorController; editor: Editor } {
  return loadedEditor(text, editors);
}

function containers(editor: Editor): number {
  let count = 0;
  editor.state.doc.forEach((node) => (count += node.type.name === DEFERRED_BLOCKS ? 1 : 0));
  return count;
}

describe('blocks that are not drawn yet', () => {
  it('write what the file holds, before and after they are drawn, and read back alike', () => {
    const text = largeDocument();
    const { controller, editor } = loaded(text);
    expect(containers(editor)).toBe(1);
    expect(editor.state.doc.lastChild?.textContent).toBe('Last paragraph.');
    const json = controller.getJSON();
    expect(controller.getMarkdown()).toBe(text);

    let pos = -1;
    editor.state.doc.forEach((node, offset) => (pos = node.type.name === DEFERRED_BLOCKS ? offset : pos));
    editor.view.dispatch(drawDeferredAt(editor.state, pos, 0.5)!);
    expect(containers(editor)).toBe(2);
    expect(controller.getMarkdown()).toBe(text);

    editor.view.dispatch(drawAllDeferred(editor.state)!);
    expect(containers(editor)).toBe(0);
    expect(controller.getMarkdown()).toBe(text);
    expect(controller.getJSON()).toEqual(json);
  });

  it('an edit beside them rewrites only the edited block, and undo never undoes a drawing step', () => {
    const text = largeDocument();
    const { controller, editor } = loaded(text);
    cursorAtEndOf(editor, 'Last paragraph.');
    typeText(editor, '!');
    const edited = text.replace('Last paragraph.\r\n', 'Last paragraph.!\r\n');
    expect(controller.getMarkdown()).toBe(edited);

    editor.view.dispatch(drawAllDeferred(editor.state)!);
    expect(controller.getMarkdown()).toBe(edited);
    editor.commands.undo();
    expect(containers(editor)).toBe(0);
    expect(controller.getMarkdown()).toBe(text);
  });

  it('Ctrl+End and Ctrl+Home put the cursor at the ends of the document through the editor itself', () => {
    const { editor } = loaded(largeDocument());
    cursorAtEndOf(editor, 'Last paragraph.');
    editor.view.dispatch(editor.state.tr.setSelection(Selection.atStart(editor.state.doc)));
    expect(pressKey(editor, 'End', { ctrlKey: true })).toBe(true);
    expect(editor.state.selection.$head.parent.textContent).toBe('Last paragraph.');
    expect(editor.state.selection.head).toBe(Selection.atEnd(editor.state.doc).head);
    expect(pressKey(editor, 'Home', { ctrlKey: true })).toBe(true);
    expect(editor.state.selection.head).toBe(Selection.atStart(editor.state.doc).head);
  });

  it('Backspace and Delete at their edge change what they would in a document drawn whole', () => {
    const text = largeDocument();
    // Where the undrawn blocks begin, and how much they hold.
    let container = -1;
    let inside = 0;
    loaded(text).editor.state.doc.forEach((node, offset) => {
      if (node.type.name !== DEFERRED_BLOCKS) return;
      container = offset;
      inside = node.content.size;
    });
    for (const key of ['Backspace', 'Delete']) {
      const results = [false, true].map((drawnWhole) => {
        const { controller, editor } = loaded(text);
        if (drawnWhole) editor.view.dispatch(drawAllDeferred(editor.state)!);
        const { doc } = editor.state;
        const afterUndrawn = container + inside + (drawnWhole ? 0 : 2);
        const selection =
          key === 'Backspace'
            ? Selection.findFrom(doc.resolve(afterUndrawn), 1, true)!
            : Selection.findFrom(doc.resolve(container), -1, true)!;
        editor.view.dispatch(editor.state.tr.setSelection(selection));
        pressKey(editor, key);
        return controller.getMarkdown();
      });
      expect(results[0], key).toBe(results[1]);
      expect(results[0].length, key).toBeGreaterThan(text.length - 100);
    }
  });

  it('a small document is drawn whole', () => {
    const { editor } = loaded('# a\n\nb\n');
    expect(containers(editor)).toBe(0);
  });
});
