// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { documentToMarkdown } from '../codec/write/documentToMarkdown';
import { EditorController } from './EditorController.svelte';
import { createTestEditor, cursorAtEndOf, placeCursor, pressKey, typeText } from './testing/editorKit';

const FILE = [
  '---\ntitle: x\n---',
  'Title\n=====',
  '* star item\n* second __bold__',
  '1. [ ] a\n2. [x] b',
  '| a | b |\n|:--|--:|\n| 1 | 2 |',
  '```js title=x\nlet a = 1;\n```',
  '```Mermaid\ngraph TD\n```',
  '$$\n\\int_0^1 x\\,dx\n$$',
  'Inline $e^{i\\pi}$ and [ref][r] and <kbd>k</kbd>.',
  '[r]: https://example.org "t"',
  '> quote\n> more',
  '<div>\nhtml block\n</div>',
  '![pic](a.png "t")',
  '___',
].join('\n\n') + '\n';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function load(markdown: string): { editor: Editor; controller: EditorController } {
  editor = createTestEditor();
  const controller = new EditorController();
  controller.setEditor(editor);
  controller.setMarkdown(markdown);
  return { editor, controller };
}

describe('Markdown through the editor', () => {
  it('loading a file and writing it back reproduces the file', () => {
    const { controller } = load(FILE);
    expect(controller.getMarkdown()).toBe(FILE);
  });

  it('a document ending in a table keeps its trailing paragraph out of the Markdown', () => {
    const text = 'x\n\n| a |\n| - |\n| 1 |\n';
    const { editor, controller } = load(text);
    expect(editor.state.doc.lastChild?.type.name).toBe('paragraph');
    expect(controller.getMarkdown()).toBe(text);
  });

  it('toggling a task box in `1. [ ] a` rewrites the list as `- [x] a`', () => {
    const { editor, controller } = load('1. [ ] a\n');
    const box = editor.view.dom.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    box.click();
    expect(controller.getMarkdown()).toBe('- [x] a\n');
  });

  it('typing into a block changes only the typed text, its spelling and its neighbours stay', () => {
    const { editor, controller } = load('* one\n\n__two__\n\n* three\n');
    cursorAtEndOf(editor, 'two');
    typeText(editor, '!');
    expect(controller.getMarkdown()).toBe('* one\n\n__two!__\n\n* three\n');
  });

  it('the mended inline forms load into the editor and come back as they were', () => {
    const text = [
      '---\nt: 1\n---\n# Badges',
      '[![B](i.svg)](https://h.example) ![a][i] Text[^1] <kbd>Ctrl</kbd> **`code`** [t][a]',
      '```js title=x\r\nlet a\r\n```',
      '- loose\n\n- list',
      '[a]: https://x.example\n[i]: p.png\n\n[^1]: note',
    ].join('\n\n\n');
    const { editor, controller } = load(text);
    expect(controller.diagnostics.filter((d) => !d.includes('definition') && !d.includes('footnoteDefinition'))).toEqual([]);
    expect(controller.getMarkdown()).toBe(text);
    const badge = editor.state.doc.child(2).child(0);
    expect(badge.type.name).toBe('imageInline');
    expect(badge.marks.find((m) => m.type.name === 'link')?.attrs.href).toBe('https://h.example');
    let codeMarks: string[] = [];
    editor.state.doc.descendants((node) => {
      if (node.isText && node.text === 'code') codeMarks = node.marks.map((m) => m.type.name).sort();
    });
    expect(codeMarks).toEqual(['bold', 'code']);
    let afterText = -1;
    editor.state.doc.descendants((node, pos) => {
      if (afterText < 0 && node.isText && node.text!.includes('Text')) afterText = pos + node.text!.indexOf('Text') + 4;
    });
    placeCursor(editor, afterText);
    typeText(editor, 's');
    expect(controller.getMarkdown()).toBe(text.replace('Text[^1]', 'Texts[^1]'));
  });

  it('a split paragraph writes its second half anew', () => {
    const { editor, controller } = load('alpha*beta*\n\nnext\n');
    placeCursor(editor, 6);
    pressKey(editor, 'Enter');
    expect(controller.getMarkdown()).toBe('alpha\n\n*beta*\n\nnext\n');
  });

  it('writes exactly what the whole-document writer gives, edit after edit', () => {
    const { editor, controller } = load(FILE);
    const edits: Array<(e: Editor) => void> = [
      (e) => (cursorAtEndOf(e, 'star item'), typeText(e, ' changed')),
      (e) => e.commands.insertContentAt(0, { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'new' }] }] }] }),
      (e) => (cursorAtEndOf(e, 'quote\nmore'), pressKey(e, 'Enter'), typeText(e, 'tail')),
      (e) => e.commands.insertMathBlock({ latex: '' }),
      (e) => e.chain().selectAll().toggleBold().run(),
      (e) => e.commands.undo(),
      (e) => e.commands.setContent({ type: 'doc', content: [{ type: 'paragraph' }] }),
    ];
    for (const edit of edits) {
      edit(editor);
      expect(controller.getMarkdown()).toBe(documentToMarkdown(editor.getJSON()));
    }
  });
});

describe('a document the schema refuses', () => {
  it('loads as one source block that writes the file back unchanged', async () => {
    const { loadDocument, WHOLE_DOCUMENT_FAILED } = await import('./loadDocument');
    const e = createTestEditor();
    editor = e;
    const { schema } = e;
    // A schema without formulas stands for any mismatch between reader and editor.
    const narrow = new (schema.constructor as typeof import('@tiptap/pm/model').Schema)({
      nodes: schema.spec.nodes.remove('mathInline'),
      marks: schema.spec.marks,
    });
    const text = 'a $x$ b\n\n\n';
    const loaded = loadDocument(narrow, text);
    expect(loaded.doc.childCount).toBe(1);
    expect(loaded.doc.firstChild!.attrs).toMatchObject({ mdastType: 'markdown', source: text });
    expect(loaded.diagnostics.at(-1)).toMatch(new RegExp(`^${WHOLE_DOCUMENT_FAILED}`));
    expect(documentToMarkdown(loaded.doc.toJSON())).toBe(text);
  });
});
