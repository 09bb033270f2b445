// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { cursorAtEndOf, loadedEditor, typeText } from './testing/editorKit';
import { drawAllDeferred } from './deferredBlocks';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
});

const paragraphs = (count: number, edit: (index: number) => string | null = () => null) =>
  Array.from({ length: count }, (_, index) => edit(index + 1) ?? `Paragraph ${index + 1}.`);
const BASE = paragraphs(10).join('\n\n') + '\n';

function undoOnce(editor: Editor): void {
  undo(editor.state, editor.view.dispatch);
}

/** The paragraph's text that holds the cursor. */
function cursorBlock(editor: Editor): string {
  return editor.state.selection.$head.parent.textContent;
}

describe('an outside change to a clean document', () => {
  const cases: [string, string, string][] = [
    ['one paragraph rewritten', BASE, BASE.replace('Paragraph 9.', 'Paragraph nine, rewritten.')],
    ['a block inserted and one deleted', BASE, BASE.replace('Paragraph 4.\n\n', '').replace('Paragraph 8.', 'Paragraph 8.\n\nNew block.')],
    ['a block moved', BASE, BASE.replace('Paragraph 3.\n\n', '').replace('Paragraph 8.', 'Paragraph 8.\n\nParagraph 3.')],
    ['a block split in two', BASE, BASE.replace('Paragraph 6.', 'Para-\n\ngraph 6.')],
    ['blank lines between blocks only', BASE, BASE.replace('Paragraph 5.\n\n', 'Paragraph 5.\n\n\n\n').replace(/\n$/, '\n\n')],
    ['trailing spaces inside a block', BASE, BASE.replace('Paragraph 7.', 'Paragraph 7.  ')],
    ['a file with CRLF line endings', BASE.replace(/\n/g, '\r\n'), BASE.replace('Paragraph 9.', 'Paragraph nine.').replace(/\n/g, '\r\n')],
    ['line endings changed in one block', '# T\n\n```\na\nb\n```\n\nP 2.\n', '# T\n\n```\r\na\r\nb\r\n```\n\nP 2.\n'],
    [
      'front matter changed',
      '---\ntitle: A\n---\n\n' + BASE,
      '---\ntitle: B\ntags: [x]\n---\n\n' + BASE.replace('Paragraph 10.', 'Paragraph ten.'),
    ],
    ['everything replaced', BASE, '# Other\n\n- a\n- b\n'],
    ['the first block changed and one put before it', BASE, 'Intro.\n\n' + BASE.replace('Paragraph 1.', 'First.')],
  ];
  it.each(cases)('%s: the editor writes the new file byte for byte; undo brings back the old', async (name, base, disk) => {
    const { controller, editor } = loadedEditor(base, made);
    // The cursor stays in a block the change left alone.
    const untouched = ['Paragraph 2.', 'P 2.'].find((text) => base.includes(text) && disk.includes(text));
    if (untouched) cursorAtEndOf(editor, untouched);
    const merged = await controller.mergeOutside(base, disk, 'ask', true);
    expect(merged).toEqual({ kind: 'merged', markdown: disk });
    if (untouched) expect(cursorBlock(editor)).toBe(untouched);
    undoOnce(editor);
    // Blank lines between blocks are no block of their own: a change of them alone is nothing to undo.
    expect(controller.getMarkdown()).toBe(name.startsWith('blank lines') ? disk : base);
  });

  it('keeps the undo history of untouched blocks: the user edit is undone after the outside one', async () => {
    const { controller, editor } = loadedEditor(BASE, made);
    cursorAtEndOf(editor, 'Paragraph 2.');
    typeText(editor, ' Mine.');
    const saved = controller.getMarkdown();
    const disk = saved.replace('Paragraph 9.', 'Theirs.');
    expect(await controller.mergeOutside(saved, disk, 'ask', true)).toEqual({ kind: 'merged', markdown: disk });
    expect(editor.state.selection.head).toBe(editor.state.doc.resolve(editor.state.selection.head).end());
    expect(cursorBlock(editor)).toBe('Paragraph 2. Mine.');
    undoOnce(editor);
    expect(controller.getMarkdown()).toBe(saved);
    undoOnce(editor);
    expect(controller.getMarkdown()).toBe(BASE);
  });

  it('merges into a large document whose far blocks are not drawn yet', async () => {
    const base = paragraphs(6000).join('\n\n') + '\n';
    const { controller, editor } = loadedEditor(base, made);
    expect(editor.state.doc.childCount).toBeLessThan(6000);
    const disk = base
      .replace('Paragraph 3000.', 'Changed far away.')
      .replace('Paragraph 5999.\n\n', '')
      .replace('Paragraph 4500.\n\nParagraph 4501.\n\nParagraph 4502.', 'One for three.');
    expect(await controller.mergeOutside(base, disk, 'ask', true)).toEqual({ kind: 'merged', markdown: disk });
    const drawn = drawAllDeferred(editor.state);
    if (drawn) editor.view.dispatch(drawn);
    expect(controller.getMarkdown()).toBe(disk);
  });
});

describe('an outside change to a document with unsaved edits', () => {
  async function edited() {
    const { controller, editor } = loadedEditor(BASE, made);
    cursorAtEndOf(editor, 'Paragraph 2.');
    typeText(editor, ' Mine.');
    return { controller, editor };
  }

  it('keeps both when they changed different blocks, neighbours included', async () => {
    const { controller } = await edited();
    const disk = BASE.replace('Paragraph 3.', 'Theirs 3.').replace('Paragraph 9.', 'Theirs 9.');
    const merged = await controller.mergeOutside(BASE, disk, 'ask', false);
    expect(merged).toEqual({ kind: 'merged', markdown: disk.replace('Paragraph 2.', 'Paragraph 2. Mine.') });
  });

  it('a place both changed is a conflict; each answer keeps what it says and merges the rest', async () => {
    const disk = BASE.replace('Paragraph 2.', 'Theirs 2.').replace('Paragraph 9.', 'Theirs 9.');
    let { controller } = await edited();
    expect(await controller.mergeOutside(BASE, disk, 'ask', false)).toEqual({
      kind: 'conflict',
      conflicts: [{ mine: 'Paragraph 2. Mine.', theirs: 'Theirs 2.' }],
    });
    expect(controller.getMarkdown()).toBe(BASE.replace('Paragraph 2.', 'Paragraph 2. Mine.'));
    expect(await controller.mergeOutside(BASE, disk, 'mine', false)).toMatchObject({
      markdown: disk.replace('Theirs 2.', 'Paragraph 2. Mine.'),
    });
    ({ controller } = await edited());
    expect(await controller.mergeOutside(BASE, disk, 'theirs', false)).toMatchObject({ markdown: disk });
  });

  it('both sides making the same change is no conflict', async () => {
    const { controller } = await edited();
    const disk = BASE.replace('Paragraph 2.', 'Paragraph 2. Mine.').replace('Paragraph 5.', 'Theirs 5.');
    expect(await controller.mergeOutside(BASE, disk, 'ask', false)).toEqual({ kind: 'merged', markdown: disk });
  });

  it('answers stale when the document changed while the merge was planned', async () => {
    const { controller, editor } = await edited();
    const planned = controller.mergeOutside(BASE, BASE.replace('Paragraph 9.', 'Theirs.'), 'ask', false);
    typeText(editor, '!');
    expect(await planned).toEqual({ kind: 'stale' });
  });
});
