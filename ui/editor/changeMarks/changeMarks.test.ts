// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { compareWithCommitted } from '../../codec/compare/committedBlocks';
import { drawAllDeferred } from '../deferredBlocks';
import { editorEnvironment, type CommittedBlockView } from '../environment';
import { EditorController } from '../EditorController.svelte';
import { createTestEditor, cursorAtEndOf, typeText } from '../testing/editorKit';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

// CR LF, a table, a list, and a code block last (after which the editor keeps an empty paragraph).
const COMMITTED = [
  '# Notes',
  'First paragraph.',
  '| a | b |\r\n|---|:-:|\r\n| 1 | 2 |',
  '* one\r\n* two',
  'Middle paragraph.',
  '```js\r\nlet x = 1;\r\n```',
].join('\r\n\r\n') + '\r\n';

function open(text: string, shown: CommittedBlockView[] = []): { controller: EditorController; editor: Editor } {
  const controller = new EditorController();
  const env = editorEnvironment({
    panels: { openLinkDialog: () => {}, openImage: () => {}, showCommittedBlock: (view) => void shown.push(view) },
  });
  const editor = createTestEditor(undefined, [], env);
  editors.push(editor);
  controller.setEditor(editor);
  controller.setMarkdown(text);
  return { controller, editor };
}

/** Compares the document with `committed` as the page does, and shows the result. */
function markAgainst(controller: EditorController, committed: string): number {
  const blocks = controller.writtenBlocks()!;
  const changes = compareWithCommitted(blocks.texts, committed);
  controller.showChangeMarks(blocks, changes);
  return changes.length;
}

function marked(editor: Editor): string[] {
  return [...editor.view.dom.querySelectorAll('.qv-change')].map(
    (element) => `${element.className.replace('qv-change qv-change--', '')}: ${element.textContent}`,
  );
}

describe('change marks', () => {
  it('mark nothing in a file as committed, and only the edited block after an edit', () => {
    const { controller, editor } = open(COMMITTED);
    expect(markAgainst(controller, COMMITTED)).toBe(0);
    expect(marked(editor)).toEqual([]);

    cursorAtEndOf(editor, 'Middle paragraph.');
    typeText(editor, ' More');
    markAgainst(controller, COMMITTED);
    expect(marked(editor)).toEqual(['changed: Middle paragraph. More']);

    // Typing on keeps the mark on its block; a new comparison replaces it.
    typeText(editor, '!');
    expect(marked(editor)).toEqual(['changed: Middle paragraph. More!']);
    markAgainst(controller, controller.getMarkdown());
    expect(marked(editor)).toEqual([]);
  });

  it('show blocks removed since the commit as a notch that tells what they held', () => {
    const shown: CommittedBlockView[] = [];
    const { controller, editor } = open(COMMITTED.replace('First paragraph.\r\n\r\n', ''), shown);
    markAgainst(controller, COMMITTED);
    const notches = editor.view.dom.querySelectorAll<HTMLButtonElement>('.qv-change-removed__notch');
    expect(notches).toHaveLength(1);
    expect(notches[0].closest('.qv-change-removed')?.nextElementSibling?.tagName).toBe('DIV');
    notches[0].click();
    expect(shown.map(({ kind, committed }) => [kind, committed])).toEqual([['removed', 'First paragraph.']]);
    expect(controller.getMarkdown()).toBe(COMMITTED.replace('First paragraph.\r\n\r\n', ''));
  });

  it('keep marks through drawing: on a block drawn later, and on a block edited since the comparison', () => {
    const sections = Array.from({ length: 2500 }, (_, i) => `## Section ${i}\n\nParagraph ${i} that runs on for a while.\n`);
    const committed = sections.join('\n');
    const edited = committed.replace('Paragraph 1 that', 'Paragraph 1, edited, that').replace('Paragraph 2400 that', 'Paragraph 2400, edited, that');
    const { controller, editor } = open(edited);
    expect(markAgainst(controller, committed)).toBe(2);
    expect(marked(editor)).toEqual(['changed: Paragraph 1, edited, that runs on for a while.']);
    cursorAtEndOf(editor, 'Paragraph 1, edited, that runs on for a while.');
    typeText(editor, ' Again.');
    editor.view.dispatch(drawAllDeferred(editor.state)!);
    expect(marked(editor)).toEqual([
      'changed: Paragraph 1, edited, that runs on for a while. Again.',
      'changed: Paragraph 2400, edited, that runs on for a while.',
    ]);
  });
});
