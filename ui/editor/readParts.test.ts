// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import type { DocumentReader, FirstPart, ReadListener } from '../codec/documentReader';
import { messages } from '../codec/read/diagnostics';
import { markdownToDocument } from '../codec/read/markdownToDocument';
import { readKeptPieceAgain, type KeptPieceRead } from '../codec/read/keptPieceAgain';
import { ProgressiveRead, type ProgressiveSizes } from '../codec/read/progressiveRead';
import { EditorController } from './EditorController.svelte';
import { UNREAD_SOURCE } from './unreadSource';
import { foldTransaction } from './foldFarBlocks';
import { createTestEditor, cursorAtEndOf, loadedEditor, typeText } from './testing/editorKit';
import { SteppedReader } from './testing/steppedReader';

// Small enough that a few kilobytes are read in several steps.
const SIZES: ProgressiveSizes = { readWholeBelow: 2_000, head: 600, tail: 300, step: 900, piece: 128, readAhead: 2_000 };

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

function section(i: number, end: string): string {
  return (
    `## Section ${i}${end}${end}Paragraph ${i} with *emphasis*, a [link][ref] and a [ghost] that only looks defined.${end}${end}` +
    `- item a ${i}${end}- item b${end}${end}${end}| a | b |${end}|---|:-:|${end}| ${i} | x |${end}${end}` +
    '```js' + end + `const x = ${i};${end}` + '```' + end
  );
}

/** Sections of every common kind; the definitions the early ones use come last, a false one sits in a fence. */
function largeDocument(end: string, sections = 30): string {
  const parts = [`\ufeff---${end}title: t${end}---${end}${end}`];
  parts.push(`Links to [the end][ref] and [the middle][mid].${end}${end}`);
  for (let i = 0; i < sections; i++) parts.push(section(i, end) + end);
  parts.splice(Math.floor(parts.length / 2), 0, `[mid]: https://example.com/mid${end}${end}`);
  parts.push('```' + end + '[ghost]: not a definition' + end + '```' + end + end);
  parts.push(`[ref]: https://example.com/ref${end}${end}[^note]: A note.${end}${end}Last paragraph.${end}`);
  return parts.join('');
}

function wholeRead(text: string): EditorController {
  return loadedEditor(text, editors).controller;
}

/** Loads `text` into a fresh editor through `reader`, once its first part is shown. */
async function readThrough<R extends DocumentReader>(reader: R, text: string): Promise<{ controller: EditorController; editor: Editor; reader: R }> {
  const controller = new EditorController(reader);
  const editor = createTestEditor();
  editors.push(editor);
  controller.setEditor(editor);
  controller.setMarkdown(text);
  await new Promise((done) => setTimeout(done, 0));
  return { controller, editor, reader };
}

function readInSteps(text: string, sizes = SIZES): Promise<{ controller: EditorController; editor: Editor; reader: SteppedReader }> {
  return readThrough(new SteppedReader(sizes), text);
}

function unreadBlocks(editor: Editor): number {
  let count = 0;
  editor.state.doc.forEach((node) => (count += node.type.name === UNREAD_SOURCE ? 1 : 0));
  return count;
}

function hrefsOf(editor: Editor): string[] {
  const hrefs: string[] = [];
  editor.state.doc.descendants((node) => {
    for (const mark of node.marks) if (mark.type.name === 'link') hrefs.push(String(mark.attrs.href));
  });
  return hrefs;
}

describe('a large file read in steps', () => {
  it.each([
    ['line feeds', '\n', SIZES],
    ['CR LF', '\r\n', SIZES],
    ['no definitions read ahead', '\n', { ...SIZES, readAhead: 0 }],
  ])('writes the file at every step and ends as the whole read (%s)', async (_name, end, sizes) => {
    const text = largeDocument(end);
    // The byte order mark is the file's, not the document's.
    const written = text.slice(1);
    const { controller, editor, reader } = await readInSteps(text, sizes);
    expect(editor.isEditable).toBe(true);
    expect(unreadBlocks(editor)).toBe(1);
    expect(controller.getMarkdown()).toBe(written);
    while (reader.next()) expect(controller.getMarkdown()).toBe(written);
    expect(reader.steps.length).toBeGreaterThan(2);
    expect(unreadBlocks(editor)).toBe(0);
    expect(controller.getJSON()).toEqual(wholeRead(text).getJSON());
    expect(controller.canUndo()).toBe(false);
  });

  it('reads first where it is wanted, and still ends as the whole read', async () => {
    const text = largeDocument('\n', 60);
    const { controller, editor, reader } = await readInSteps(text);
    const middle = text.indexOf('## Section 40');
    reader.want(middle);
    reader.next();
    expect(editor.getText()).toContain('Paragraph 40 with');
    expect(unreadBlocks(editor)).toBe(2);
    expect(controller.getMarkdown()).toBe(text.slice(1));
    reader.finish();
    expect(unreadBlocks(editor)).toBe(0);
    expect(controller.getJSON()).toEqual(wholeRead(text).getJSON());
  });

  it('folding while the rest is read leaves unread text where its reading finds it', async () => {
    const text = largeDocument('\n');
    const { controller, editor, reader } = await readInSteps(text);
    const fold = () => {
      const tr = foldTransaction(editor.state, () => true);
      if (tr) editor.view.dispatch(tr);
    };
    fold();
    reader.next();
    fold();
    expect(unreadBlocks(editor)).toBe(1);
    reader.finish();
    fold();
    expect(unreadBlocks(editor)).toBe(0);
    expect(controller.getMarkdown()).toBe(text.slice(1));
    expect(controller.getJSON()).toEqual(wholeRead(text).getJSON());
  });

  it('references get their addresses: defined at the end at once, elsewhere by the end of the read', async () => {
    const text = largeDocument('\n');
    const { editor, reader } = await readInSteps(text, { ...SIZES, readAhead: 0 });
    expect(hrefsOf(editor).slice(0, 2)).toEqual(['https://example.com/ref', '']);
    reader.finish();
    expect(hrefsOf(editor).slice(0, 2)).toEqual(['https://example.com/ref', 'https://example.com/mid']);
  });

  it('edits made while the rest is read are kept exactly, and undo never crosses a step', async () => {
    const text = largeDocument('\r\n');
    const { controller, editor, reader } = await readInSteps(text);
    cursorAtEndOf(editor, 'Section 0');
    typeText(editor, '!');
    reader.next();
    reader.next();
    cursorAtEndOf(editor, 'Last paragraph.');
    typeText(editor, '?');
    reader.finish();
    const edited = text.slice(1).replace('## Section 0\r\n', '## Section 0!\r\n').replace('Last paragraph.\r\n', 'Last paragraph.?\r\n');
    expect(controller.getMarkdown()).toBe(edited);
    editor.commands.undo();
    editor.commands.undo();
    expect(controller.getMarkdown()).toBe(text.slice(1));
    expect(controller.canUndo()).toBe(false);
    editor.commands.redo();
    editor.commands.redo();
    expect(controller.getMarkdown()).toBe(edited);
  });
});

/** Reads with some pieces kept as source, then hands each over read again when the test says so. */
class KeepingReader implements DocumentReader {
  #text = '';
  #listener: ReadListener | null = null;

  constructor(private readonly keep: string[]) {}

  read(text: string, listener?: ReadListener): Promise<FirstPart | null> {
    this.#text = text;
    this.#listener = listener ?? null;
    const first = new ProgressiveRead(text, undefined, { keepAsSource: new Set(this.keep) }).first();
    return Promise.resolve(JSON.parse(JSON.stringify(first)) as FirstPart);
  }

  readKeptAgain(): void {
    const kept = new Set(this.keep);
    for (const piece of this.keep) {
      const [from, to] = piece.split(':').map(Number);
      kept.delete(piece);
      const again = readKeptPieceAgain(this.#text, [from, to], { keepAsSource: kept });
      if (again) this.#listener?.keptRead?.(JSON.parse(JSON.stringify(again)) as KeptPieceRead);
    }
  }

  dispose(): void {}
}

function withoutTrailingEmptyParagraph(doc: JSONContent): JSONContent {
  const last = doc.content?.at(-1);
  const empty = last?.type === 'paragraph' && !last.content && last.attrs?.source === null;
  return empty ? { ...doc, content: doc.content!.slice(0, -1) } : doc;
}

/** The pieces a whole read of `text` parses, as the reader names them. */
function piecesOf(text: string): string[] {
  const pieces = new Set<string>();
  markdownToDocument(text, { onPiece: (start, end) => pieces.add(`${start}:${end}`) });
  return [...pieces];
}

describe('a piece kept as source, read again', () => {
  const note = '# Week\n\nSome *plans* and a [link][ref].\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n[ref]: https://example.com\n';
  it.each([
    ['a short note kept whole', note, () => [`0:${note.length}`]],
    ['a piece in the middle, its definition elsewhere (CR LF)', largeDocument('\r\n'), (text: string) => [piecesOf(text)[1]]],
    ['every piece of a file', largeDocument('\n'), piecesOf],
  ])('becomes the blocks an ordinary read gives, and the diagnostic goes (%s)', async (_name, text, kept) => {
    const { controller, reader } = await readThrough(new KeepingReader(kept(text)), text);
    expect(controller.diagnostics).toContain(messages.keptSlowSource);
    reader.readKeptAgain();
    expect(controller.getMarkdown()).toBe(text.replace(/^\ufeff/, ''));
    // The empty paragraph the editor keeps after a trailing source block may stay; it writes nothing.
    expect(withoutTrailingEmptyParagraph(controller.getJSON())).toEqual(withoutTrailingEmptyParagraph(wholeRead(text).getJSON()));
    expect([...controller.diagnostics].sort()).toEqual([...wholeRead(text).diagnostics].sort());
    expect(controller.canUndo()).toBe(false);
  });

  it('a kept block the user changed stays as the user made it', async () => {
    const { controller, editor, reader } = await readThrough(new KeepingReader([`0:${note.length}`]), note);
    const changed = editor.state.doc.firstChild!;
    editor.view.dispatch(editor.state.tr.setNodeMarkup(0, undefined, { ...changed.attrs, source: `${changed.attrs.source}!` }));
    const before = controller.getJSON();
    reader.readKeptAgain();
    expect(controller.getJSON()).toEqual(before);
  });
});
