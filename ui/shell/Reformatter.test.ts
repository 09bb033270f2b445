// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { DocumentReformatter } from '../codec/documentReformatter';
import { loadedEditor } from '../editor/testing/editorKit';
import { REFORMAT_TEXTS, Reformatter, reformattedText } from './Reformatter.svelte';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

function opened(text: string) {
  const { controller, editor } = loadedEditor(text, editors);
  const notices: string[] = [];
  const sink = { info: (message: string) => notices.push(message), error: (message: string) => notices.push(message) };
  return { controller, editor, notices, reformatter: new Reformatter(controller, new DocumentReformatter(), sink) };
}

describe('Reformatter', () => {
  const text = 'Title\n=====\n\n* a\n* b\n\nSome __bold__ text.\n\nOdd   spacing __kept__ here.\n\nFine.\n';

  it('previews the count and the first three blocks; cancelling changes nothing', async () => {
    const { controller, editor, reformatter } = opened(text);
    await reformatter.start();
    expect(reformatter.preview).toEqual({
      count: 4,
      samples: [
        { before: 'Title\n=====', after: '# Title', spacingOnly: false },
        { before: '* a\n* b', after: '- a\n- b', spacingOnly: false },
        { before: 'Some __bold__ text.', after: 'Some **bold** text.', spacingOnly: false },
      ],
    });
    reformatter.cancel();
    expect(reformatter.preview).toBeNull();
    expect(controller.getMarkdown()).toBe(text);
    expect(editor.can().undo()).toBe(false);
  });

  it('applies the preview as one undo step once confirmed', async () => {
    const { controller, editor, notices, reformatter } = opened(text);
    await reformatter.start();
    reformatter.confirm();
    expect(reformatter.preview).toBeNull();
    expect(controller.getMarkdown()).toBe('# Title\n\n- a\n- b\n\nSome **bold** text.\n\nOdd   spacing **kept** here.\n\nFine.\n');
    expect(notices.at(-1)).toBe(reformattedText(4));
    editor.commands.undo();
    expect(controller.getMarkdown()).toBe(text);
  });

  it('opens no preview for a document already in the fixed style', async () => {
    const { notices, reformatter } = opened('# Title\n\n- a\n- b\n');
    await reformatter.start();
    expect(reformatter.preview).toBeNull();
    expect(notices.at(-1)).toBe(REFORMAT_TEXTS.alreadyUniform);
  });
});
