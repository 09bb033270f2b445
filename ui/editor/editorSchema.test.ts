// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import { SOURCE_TRACKED_TYPES } from './sourceAttributes';
import { UNREAD_SOURCE } from './unreadSource';
import { createTestEditor, cursorAtEndOf, placeCursor, pressKey, typeText } from './testing/editorKit';
import { deleteEmptyFormula } from './formulaDeletion';
import { loadLatex } from '../render';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function open(content?: JSONContent | string): Editor {
  editor = createTestEditor(content);
  return editor;
}

const p = (text?: string, attrs?: Record<string, unknown>): JSONContent => ({
  type: 'paragraph',
  ...(attrs ? { attrs } : {}),
  ...(text ? { content: [{ type: 'text', text }] } : {}),
});

const topTypes = (e: Editor) => e.getJSON().content!.map((n) => n.type);

describe('schema', () => {
  it('gives exactly the source-tracked types source and sourceHash, defaulting to null', () => {
    const { schema } = open();
    for (const [name, type] of Object.entries(schema.nodes)) {
      const attrs = type.spec.attrs ?? {};
      const tracked = 'source' in attrs && 'sourceHash' in attrs;
      // Text not read yet carries its source too: it is written as it stands.
      expect([name, tracked]).toEqual([name, SOURCE_TRACKED_TYPES.has(name) || name === UNREAD_SOURCE]);
    }
    expect(schema.nodes.rawBlock.spec.attrs!.source.default).toBeNull();
    expect(Object.keys(schema.nodes.tableCell.spec.attrs!)).toEqual(
      expect.arrayContaining(['colspan', 'rowspan', 'colwidth', 'align', 'source', 'sourceHash']),
    );
  });

  it('has the nodes and marks the document may contain', () => {
    const { schema } = open();
    expect(Object.keys(schema.marks).sort()).toEqual(['bold', 'code', 'highlight', 'italic', 'link', 'strike', 'underline']);
    for (const name of ['mathInline', 'mathBlock', 'mermaid', 'rawBlock', 'taskItem', 'table', 'image', 'hardBreak']) {
      expect(schema.nodes[name], name).toBeDefined();
    }
    expect(schema.nodes.image.spec.attrs!.align.default).toBe('center');
    expect(schema.nodes.heading.spec.attrs!.textAlign).toBeDefined();
  });

  it('never renders the source attributes into HTML', () => {
    const e = open({ type: 'doc', content: [p('a', { source: 'a', sourceHash: '0123456789abcdef' })] });
    expect(e.getHTML()).toBe('<p>a</p>');
  });
});

describe('splitting and pasting', () => {
  it('a split keeps the stored source on the first half only', () => {
    const e = open({ type: 'doc', content: [p('hello world', { source: 'hello world', sourceHash: 'abcdabcdabcdabcd' })] });
    placeCursor(e, 6);
    expect(pressKey(e, 'Enter')).toBe(true);
    const [first, second] = e.getJSON().content!;
    expect(first.attrs).toMatchObject({ source: 'hello world', sourceHash: 'abcdabcdabcdabcd' });
    expect(second.attrs).toMatchObject({ source: null, sourceHash: null });
    expect(second.content).toEqual([{ type: 'text', text: ' world' }]);
  });

  it('pasted HTML of a diagram yields a mermaid block without source', () => {
    const e = open();
    e.view.pasteHTML('<div data-type="mermaid" data-code="graph TD; A--&gt;B" data-theme="" data-source="x"><pre>graph</pre></div>');
    const mermaid = e.getJSON().content!.find((n) => n.type === 'mermaid');
    expect(mermaid?.attrs).toEqual({
      code: 'graph TD; A-->B', theme: null, meta: null, source: null, sourceHash: null, sourceBefore: null, sourceAfter: null, sourceNext: null,
    });
  });

  it('a source block copied inside the editor keeps its kind and text', () => {
    const e = open({
      type: 'doc',
      content: [{ type: 'rawBlock', attrs: { mdastType: 'definition', source: '[a]: /u', sourceHash: '0000000000000000' } }, p()],
    });
    const html = e.getHTML();
    expect(html).toContain('<div data-type="rawBlock" data-mdast-type="definition" class="qv-raw-block" spellcheck="false">[a]: /u</div>');
    const other = open();
    other.view.pasteHTML(html);
    const raw = other.getJSON().content!.find((n) => n.type === 'rawBlock');
    expect(raw?.attrs).toEqual({
      mdastType: 'definition', source: '[a]: /u', sourceHash: null, sourceBefore: null, sourceAfter: null, sourceNext: null,
    });
  });
});

describe('HTML forms', () => {
  it('writes formulas typeset, with their source in data-latex, and reads them back', async () => {
    await loadLatex();
    const e = open({
      type: 'doc',
      content: [
        p(),
        { type: 'mathBlock', attrs: { latex: 'x^2' } },
        { type: 'paragraph', content: [{ type: 'mathInline', attrs: { latex: '\\frac{1' } }] },
      ],
    });
    const html = e.getHTML();
    expect(html).toMatch(/<div data-type="mathBlock" class="qv-math-block" data-latex="x\^2"><span class="katex-display">/);
    expect(html).toContain('<span data-type="mathInline" class="qv-math-inline" data-latex="\\frac{1">\\frac{1</span>');
    const other = open();
    other.commands.setContent(html + '<p><span data-latex="y">ignored</span></p>');
    const formulas: JSONContent[] = [];
    other.state.doc.descendants((node) => {
      if (node.type.name.startsWith('math')) formulas.push(node.toJSON());
    });
    expect(formulas.map((f) => [f.type, f.attrs!.latex])).toEqual([
      ['mathBlock', 'x^2'],
      ['mathInline', '\\frac{1'],
      ['mathInline', 'y'],
    ]);
  });

  it('writes a diagram with its code and, only when set, its theme', () => {
    const e = open({ type: 'doc', content: [{ type: 'mermaid', attrs: { code: 'a<b' } }, { type: 'mermaid', attrs: { code: '', theme: 'dark' } }] });
    expect(e.getHTML()).toContain(
      '<div data-type="mermaid" class="qv-mermaid-block" data-code="a<b"><pre class="qv-diagram-source">a&lt;b</pre></div>' +
        '<div data-type="mermaid" class="qv-mermaid-block" data-code="" data-theme="dark"><pre class="qv-diagram-source"></pre></div>',
    );
  });

  it.each([
    [{ src: 'a.png', alt: 'A', title: null, width: null, align: null }, '<img src="a.png" alt="A">'],
    [{ src: 'a.png', width: '320', align: 'center' }, '<img src="a.png" style="width: 320px; display: block; margin-left: auto; margin-right: auto;" data-align="center">'],
    [{ src: 'a.png', width: '50%', align: 'right', height: 10 }, '<img src="a.png" style="width: 50%; display: block; margin-left: auto;" height="10" data-align="right">'],
  ])('writes an image %j', (attrs, html) => {
    const e = open({ type: 'doc', content: [{ type: 'image', attrs }] });
    expect(e.getHTML()).toContain(html);
  });

  it('reads an image width from the attribute or the style, and data URLs', () => {
    const e = open();
    e.commands.setContent('<img src="data:image/png;base64,AAAA" style="width: 40px" data-align="right"><img src="b.png" width="12">');
    const images = e.getJSON().content!.filter((n) => n.type === 'image').map((n) => [n.attrs!.src, n.attrs!.width, n.attrs!.align]);
    expect(images).toEqual([
      ['data:image/png;base64,AAAA', '40px', 'right'],
      ['b.png', '12', 'center'],
    ]);
  });
});

describe('input rules', () => {
  function typedIn(start: string, typed: string): JSONContent[] {
    const e = open({ type: 'doc', content: [p(start || undefined)] });
    cursorAtEndOf(e, start);
    typeText(e, typed);
    return e.getJSON().content!;
  }

  it('$x$ becomes an inline formula', () => {
    expect(typedIn('', '$x$')).toEqual([{ type: 'paragraph', attrs: expect.anything(), content: [{ type: 'mathInline', attrs: { latex: 'x' } }] }]);
  });

  it.each([['$ x$'], ['$$$x$']])('%s stays text', (typed) => {
    const [paragraph] = typedIn('', typed);
    expect(paragraph.content).toEqual([{ type: 'text', text: typed }]);
  });

  it('$$a+b$$ alone replaces the paragraph with a display formula', () => {
    const blocks = typedIn('', '$$a+b$$');
    expect(blocks[0]).toMatchObject({ type: 'mathBlock', attrs: { latex: 'a+b' } });
    expect(blocks.filter((b) => b.type === 'paragraph' && b.content)).toEqual([]);
  });

  it('$$a+b$$ after text puts the formula after the paragraph and keeps the text', () => {
    const blocks = typedIn('', 'see $$ a+b $$');
    expect(blocks[0]).toMatchObject({ type: 'paragraph', content: [{ type: 'text', text: 'see ' }] });
    expect(blocks[1]).toMatchObject({ type: 'mathBlock', attrs: { latex: 'a+b' } });
  });

  it.each([[' '], ['\n']])('the Mermaid fence closed by %j gives an empty diagram', (closer) => {
    const e = open({ type: 'doc', content: [p()] });
    typeText(e, '```mermaid');
    if (closer === ' ') typeText(e, ' ');
    else expect(pressKey(e, 'Enter')).toBe(true);
    expect(topTypes(e)[0]).toBe('mermaid');
    expect(e.getJSON().content![0].attrs).toMatchObject({ code: '', theme: null });
  });

  it('any other fence still gives a code block', () => {
    const e = open({ type: 'doc', content: [p()] });
    typeText(e, '```js ');
    expect(e.getJSON().content![0]).toMatchObject({ type: 'codeBlock', attrs: { language: 'js' } });
  });
});

describe('keys', () => {
  const withInline = (latex: string): JSONContent => ({
    type: 'doc',
    content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }, { type: 'mathInline', attrs: { latex } }] }],
  });

  it('Backspace right after an empty inline formula deletes it', () => {
    const e = open(withInline(''));
    placeCursor(e, 3);
    expect(pressKey(e, 'Backspace')).toBe(true);
    expect(e.getJSON().content![0].content).toEqual([{ type: 'text', text: 'a' }]);
  });

  it('Backspace right after a non-empty formula leaves the key to the other bindings', () => {
    const e = open(withInline('x'));
    placeCursor(e, 3);
    const before = e.state.doc;
    expect(deleteEmptyFormula(e, 'backward')).toBe(false);
    expect(e.state.doc).toBe(before);
  });

  it('Delete before an empty display formula deletes it', () => {
    const e = open({ type: 'doc', content: [p('a'), { type: 'mathBlock', attrs: { latex: '' } }, p('b')] });
    cursorAtEndOf(e, 'a');
    expect(pressKey(e, 'Delete')).toBe(true);
    expect(topTypes(e)).toEqual(['paragraph', 'paragraph']);
  });
});

describe('trailing paragraph', () => {
  it('a document ending in a table or diagram gets an empty paragraph after it', () => {
    const e = open({ type: 'doc', content: [{ type: 'mermaid', attrs: { code: 'x' } }] });
    e.commands.insertContentAt(0, { type: 'paragraph' });
    expect(topTypes(e).at(-1)).toBe('paragraph');
  });
});
