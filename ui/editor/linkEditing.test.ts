// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { runOnView } from './editorCommand';
import { isSafeLinkAddress, linkDialogStart, removeLinkCommand, setLinkCommand } from './linkEditing';
import { loadedEditor } from './testing/editorKit';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

/** The first paragraph's pieces as [text, href or null]. */
function pieces(editor: Editor): [string, string | null][] {
  const out: [string, string | null][] = [];
  editor.state.doc.firstChild!.forEach((node) => {
    const link = node.marks.find((mark) => mark.type.name === 'link');
    out.push([node.text ?? '', link ? link.attrs.href : null]);
  });
  return out;
}

/** Offset of `needle` in the first paragraph as a document position. */
const at = (editor: Editor, needle: string) => 1 + editor.state.doc.firstChild!.textContent.indexOf(needle);

describe('confirming the link dialog', () => {
  it.each([
    {
      name: 'a cursor in a link changes only its address',
      markdown: 'see [the docs](https://old.example) now',
      select: (e: Editor) => ({ from: at(e, 'docs'), to: at(e, 'docs') }),
      values: { href: ' https://new.example ', text: '' },
      expected: [['see ', null], ['the docs', 'https://new.example'], [' now', null]],
    },
    {
      name: 'the address alone on an empty selection inserts the address as linked text',
      markdown: 'see now',
      select: (e: Editor) => ({ from: at(e, ' now'), to: at(e, ' now') }),
      values: { href: 'https://a.example', text: '  ' },
      expected: [['see', null], ['https://a.example', 'https://a.example'], [' now', null]],
    },
    {
      name: 'a display text on an empty selection is inserted as the link',
      markdown: 'see now',
      select: (e: Editor) => ({ from: at(e, ' now'), to: at(e, ' now') }),
      values: { href: 'https://a.example', text: 'site' },
      expected: [['see', null], ['site', 'https://a.example'], [' now', null]],
    },
    {
      name: 'hello with the display text world is replaced by a link reading world',
      markdown: 'say hello there',
      select: (e: Editor) => ({ from: at(e, 'hello'), to: at(e, 'hello') + 5 }),
      values: { href: 'https://w.example', text: 'world' },
      expected: [['say ', null], ['world', 'https://w.example'], [' there', null]],
    },
    {
      name: 'hello with an empty display text becomes the link itself',
      markdown: 'say hello there',
      select: (e: Editor) => ({ from: at(e, 'hello'), to: at(e, 'hello') + 5 }),
      values: { href: 'https://h.example', text: '' },
      expected: [['say ', null], ['hello', 'https://h.example'], [' there', null]],
    },
    {
      name: 'hello with the display text hello keeps its text',
      markdown: 'say **hello** there',
      select: (e: Editor) => ({ from: at(e, 'hello'), to: at(e, 'hello') + 5 }),
      values: { href: 'https://h.example', text: 'hello' },
      expected: [['say ', null], ['hello', 'https://h.example'], [' there', null]],
    },
    {
      name: 'a selection starting inside a link widens to the whole link',
      markdown: 'a [linked words](https://old.example) b',
      select: (e: Editor) => ({ from: at(e, 'words'), to: at(e, 'words') + 3 }),
      values: { href: 'https://new.example', text: '' },
      expected: [['a ', null], ['linked words', 'https://new.example'], [' b', null]],
    },
  ])('$name', ({ markdown, select, values, expected }) => {
    const { editor } = loadedEditor(markdown, made);
    editor.commands.setTextSelection(select(editor));
    expect(runOnView(setLinkCommand(values), editor.view)).toBe(true);
    expect(pieces(editor)).toEqual(expected);
  });

  it('gives every link it makes a new tab and no referrer', () => {
    const { editor } = loadedEditor('say hello', made);
    editor.commands.setTextSelection({ from: 5, to: 10 });
    runOnView(setLinkCommand({ href: 'https://h.example', text: '' }), editor.view);
    const link = editor.state.doc.firstChild!.child(1).marks[0];
    expect(link.attrs).toMatchObject({ href: 'https://h.example', target: '_blank', rel: 'noopener noreferrer' });
  });

  it('writes the link back as Markdown and leaves the other blocks as they were read', () => {
    const { controller, editor } = loadedEditor('* item\n\nsay hello\n', made);
    editor.commands.setTextSelection({ from: at2(editor, 'hello'), to: at2(editor, 'hello') + 5 });
    runOnView(setLinkCommand({ href: 'https://h.example', text: '' }), editor.view);
    expect(controller.getMarkdown()).toBe('* item\n\nsay [hello](https://h.example)\n');
  });

  it.each(['javascript:alert(1)', ' JavaScript:alert(1)', 'java\tscript:alert(1)', 'data:text/html,x', '', '   '])(
    'refuses the address %j and changes nothing',
    (href) => {
      const { editor } = loadedEditor('say hello', made);
      editor.commands.setTextSelection({ from: 5, to: 10 });
      expect(runOnView(setLinkCommand({ href, text: '' }), editor.view)).toBe(false);
      expect(pieces(editor)).toEqual([['say hello', null]]);
    },
  );
});

/** Position of `needle` anywhere in the document. */
function at2(editor: Editor, needle: string): number {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text!.includes(needle)) found = pos + node.text!.indexOf(needle);
    return found < 0;
  });
  return found;
}

describe('removing a link', () => {
  it('from a cursor inside it removes the whole link', () => {
    const { editor } = loadedEditor('a [linked words](https://x.example) b', made);
    editor.commands.setTextSelection(at(editor, 'ked'));
    expect(runOnView(removeLinkCommand, editor.view)).toBe(true);
    expect(pieces(editor)).toEqual([['a linked words b', null]]);
  });
});

describe('what the dialog opens with', () => {
  it.each([
    ['cursor in a link', 'a [docs](https://x.example) b', 4, 4, null, { href: 'https://x.example', text: '', editing: true }],
    ['a selection of plain text', 'say hello', 5, 10, null, { href: '', text: 'hello', editing: false }],
    ['values it was handed', 'say hello', 5, 10, { href: 'https://given', text: 'given' }, { href: 'https://given', text: 'given', editing: false }],
    ['empty values it was handed', 'a [docs](https://x.example) b', 3, 7, { href: '', text: '' }, { href: 'https://x.example', text: 'docs', editing: true }],
  ] as const)('%s', (_name, markdown, from, to, initial, expected) => {
    const { editor } = loadedEditor(markdown, made);
    editor.commands.setTextSelection({ from, to });
    expect(linkDialogStart(editor.state, initial)).toEqual(expected);
  });

  it('without an editor opens empty, or with what it was handed', () => {
    expect(linkDialogStart(null, null)).toEqual({ href: '', text: '', editing: false });
    expect(linkDialogStart(null, { href: 'h', text: 't' })).toEqual({ href: 'h', text: 't', editing: false });
  });
});

it('safe addresses include web, mail and relative ones', () => {
  for (const href of ['https://a.example/x?y', 'mailto:a@b.c', './notes.md', '#top', 'C:/docs/a.md']) {
    expect(isSafeLinkAddress(href)).toBe(true);
  }
});
