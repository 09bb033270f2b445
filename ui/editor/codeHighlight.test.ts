// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { createCodeColourer, renderServices, type CodeColourer } from '../render';
import { editorEnvironment } from './environment';
import { createTestEditor, cursorAtEndOf, typeText } from './testing/editorKit';
import { EditorController } from './EditorController.svelte';
import { colourCode } from '../render/codeHighlighter';
import { COLOUR_FAILURE, LONGEST_COLOURED_BLOCK } from './codeHighlight';

const made: Editor[] = [];
afterEach(() => {
  made.splice(0).forEach((editor) => editor.destroy());
  document.documentElement.removeAttribute('data-theme');
  vi.restoreAllMocks();
});

// The real highlighter, run in the page (the app runs it in a worker), with a cache of its own.
function editorWith(text: string, colours: CodeColourer = createCodeColourer(colourCode)) {
  const env = editorEnvironment({ render: { ...renderServices, codeColours: colours } });
  const editor = createTestEditor('', [], env);
  made.push(editor);
  const controller = new EditorController();
  controller.setEditor(editor);
  controller.setMarkdown(text);
  return { editor, controller };
}

const blocks = (editor: Editor) => [...editor.view.dom.querySelectorAll('pre')];
const tokenStyles = (pre: Element) => [...pre.querySelectorAll('span.shiki-token')].map((span) => span.getAttribute('style'));
const colouredBlocks = (editor: Editor) => blocks(editor).map((pre) => tokenStyles(pre).length > 0);
const waitForColours = (editor: Editor, expected: boolean[]) =>
  vi.waitFor(() => expect(colouredBlocks(editor)).toEqual(expected), { timeout: 15_000, interval: 50 });

const SAMPLE = [
  '```TS',
  'const answer: number = 42;',
  '```',
  '',
  '```python',
  'def f(x):\n    return x * 2',
  '```',
  '',
  '```nosuchlanguage',
  'plain words',
  '```',
  '',
  '```',
  'no language',
  '```',
  '',
].join('\n');

describe('code blocks: language label and colours', () => {
  it('label known and unknown languages as written and colour only the known ones, leaving the Markdown as it was', async () => {
    const warn = vi.spyOn(console, 'warn');
    const { editor, controller } = editorWith(SAMPLE);
    expect([...editor.view.dom.querySelectorAll('[data-testid="code-block-lang"]')].map((label) => label.textContent)).toEqual([
      'TS',
      'python',
      'nosuchlanguage',
    ]);
    await waitForColours(editor, [true, true, false, false]);
    expect(tokenStyles(blocks(editor)[0]).every((style) => /^color: /.test(style ?? ''))).toBe(true);
    expect(controller.getMarkdown()).toBe(SAMPLE);
    expect(warn).not.toHaveBeenCalled();
  });

  it('recolour every block when the page theme changes, and back from the cache', async () => {
    const { editor } = editorWith(SAMPLE);
    await waitForColours(editor, [true, true, false, false]);
    const light = tokenStyles(blocks(editor)[0]);
    document.documentElement.setAttribute('data-theme', 'dark');
    await vi.waitFor(() => expect(tokenStyles(blocks(editor)[0])).not.toEqual(light), { timeout: 15_000 });
    document.documentElement.setAttribute('data-theme', 'light');
    await vi.waitFor(() => expect(tokenStyles(blocks(editor)[0])).toEqual(light), { timeout: 15_000 });
  });

  it('recolour an edited block after the pause, and undo only the edit', async () => {
    const { editor } = editorWith('```ts\nlet a = 1;\n```\n');
    await waitForColours(editor, [true]);
    cursorAtEndOf(editor, 'let a = 1;');
    typeText(editor, ' const s = "x";');
    // Every character of this code gets a colour, the typed ones only from the pass after the pause.
    const colouredLength = () => [...blocks(editor)[0].querySelectorAll('span.shiki-token')].reduce((sum, span) => sum + span.textContent!.length, 0);
    expect(colouredLength()).toBeLessThan(editor.state.doc.textContent.length);
    await vi.waitFor(() => expect(colouredLength()).toBe(editor.state.doc.textContent.length), { timeout: 15_000 });
    editor.commands.undo();
    expect(editor.state.doc.textContent).toBe('let a = 1;');
  });

  it(`never colour a block longer than ${LONGEST_COLOURED_BLOCK} characters; shortening it colours it`, async () => {
    // Comment lines tokenise fast and few: the test is about the length rule.
    const long = ('// ' + 'w'.repeat(1996) + '\n').repeat(10) + ';';
    expect(long.length).toBe(LONGEST_COLOURED_BLOCK + 1);
    const { editor } = editorWith('```js\nlet a;\n```\n\n```js\n' + long + '\n```\n');
    await waitForColours(editor, [true, false]);
    const { doc } = editor.state;
    let end = 0;
    doc.forEach((node, offset) => (end = node.type.name === 'codeBlock' ? offset + node.nodeSize - 1 : end));
    editor.view.dispatch(editor.state.tr.delete(end - 1, end));
    await waitForColours(editor, [true, true]);
  });

  it('warn about a block that fails and colour the others', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const real = createCodeColourer(colourCode);
    const failing = createCodeColourer((theme, language, code) =>
      language === 'python' ? Promise.reject(new Error('grammar broke')) : real.colour(theme, language, code),
    );
    const { editor } = editorWith(SAMPLE, failing);
    await waitForColours(editor, [true, false, false, false]);
    expect(warn).toHaveBeenCalledWith(COLOUR_FAILURE, expect.objectContaining({ message: 'grammar broke' }));
  });
});
