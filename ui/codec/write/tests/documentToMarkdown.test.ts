import { describe, expect, test } from 'vitest';
import { blockHash } from '../../read/blockHash';
import type { JsonNode } from '../../types';
import { MarkdownPieceCache, blockToMarkdown, documentToMarkdown } from '../documentToMarkdown';
import {
  bold, code, doc, editedFrom, h, highlight, hr, image, italic, li, mathBlock, node, ol, p, quote, raw, t, task, tasks, ul, underline,
  withSource,
} from './builders';

const wholeDocument = (source: string): JsonNode => {
  const block = node('rawBlock', { mdastType: 'markdown', source });
  return { ...block, attrs: { ...block.attrs, sourceHash: blockHash(block) } };
};

describe('source reuse', () => {
  test('untouched blocks read without separators are joined by one blank line and one final line ending, the CR LF of their sources', () => {
    const d = doc(
      withSource(ul(li(p('item'))), '*   item'),
      withSource(hr(), '___'),
      withSource(p(t('bold', bold())), '__bold__'),
      withSource(h(1, 'Title'), 'Title\r\n====='),
      withSource(code(null, 'x'), '    x'),
    );
    expect(documentToMarkdown(d)).toBe('*   item\r\n\r\n___\r\n\r\n__bold__\r\n\r\nTitle\r\n=====\r\n\r\n    x\r\n');
  });

  test('an edited block takes the fixed style while its neighbours keep theirs', () => {
    const before = p('three');
    const d = doc(
      withSource(p('one'), 'one'),
      withSource(p('two'), 'two'),
      editedFrom(p('three ', t('more', bold())), '_three_', before),
      withSource(p('four'), 'four'),
      withSource(p('five'), 'five'),
    );
    expect(documentToMarkdown(d)).toBe('one\n\ntwo\n\nthree **more**\n\nfour\n\nfive\n');
  });

  test.each<[string, JsonNode, string, JsonNode, string]>([
    ['`* item` keeps its marker when its text changes', ul(li(p('item'))), '* item', ul(li(p('items'))), '* items'],
    ['`___` becomes `***` once written anew', p('stale'), '___', hr(), '***'],
    ['`__bold__` keeps its spelling when its text changes', p(t('bold', bold())), '__bold__', p(t('bolder', bold())), '__bolder__'],
    ['`__bold__` becomes `**bold**` when a mark changes', p(t('bold', bold())), '__bold__', p(t('bold', bold(), italic())), '***bold***'],
    ['setext keeps its underline when its text changes', h(1, 'T'), 'T\n=', h(1, 'Tx'), 'Tx\n='],
    ['setext becomes ATX when its level changes', h(1, 'T'), 'T\n=', h(2, 'T'), '## T'],
    ['indented code stays indented when its text changes', code(null, 'x'), '    x', code(null, 'y'), '    y'],
    ['typed characters that would be syntax are escaped in place', p(t('a', italic()), ' b'), '_a_ b', p(t('a', italic()), ' b*c*'), '_a_ b\\*c\\*'],
    ['a task box toggled in `1. [ ] a` writes `- [x] a`', tasks(task(false, p('a'))), '1. [ ] a', tasks(task(true, p('a'))), '- [x] a'],
  ])('%s', (_name, before, source, after, expected) => {
    expect(documentToMarkdown(doc(editedFrom(after, source, before)))).toBe(`${expected}\n`);
  });

  test('presentation-only changes keep the stored text', () => {
    const stored = withSource(image('p.png', 'a'), '![a]( p.png )');
    const resized = { ...stored, attrs: { ...stored.attrs, width: 480, align: 'right' } };
    const diagram = withSource(node('mermaid', { code: 'graph', theme: null }), '~~~Mermaid\ngraph\n~~~');
    const themed = { ...diagram, attrs: { ...diagram.attrs, theme: 'forest' } };
    expect(documentToMarkdown(doc(resized, themed))).toBe('![a]( p.png )\n\n~~~Mermaid\ngraph\n~~~\n');
  });

  test('underline or highlight changes the fingerprint; the text is rewritten without them', () => {
    const before = p('a b');
    const after = editedFrom(p(t('a', underline()), ' ', t('b', highlight())), '*a* b', before);
    expect(documentToMarkdown(doc(after))).toBe('a b\n');
  });

  test('a raw block is verbatim even when its neighbours are edited', () => {
    const html = withSource(raw('html', '<div>\n\t x</div>'), '<div>\n\t x</div>');
    expect(documentToMarkdown(doc(p('new'), html, p('new too')))).toBe('new\n\n<div>\n\t x</div>\n\nnew too\n');
  });

  test('a source without a fingerprint, or an empty one, is not reused', () => {
    const noHash = { ...p('a'), attrs: { source: 'A', sourceHash: null } };
    const emptySource = withSource(p('b'), '');
    expect(documentToMarkdown(doc(noHash, emptySource))).toBe('a\n\nb\n');
  });
});

describe('the join', () => {
  test.each<[string, JsonNode, string]>([
    ['one empty paragraph', doc(p()), ''],
    ['only empty paragraphs', doc(p(), p(), p()), ''],
    ['no content list', { type: 'doc' }, ''],
    ['empty paragraphs between blocks leave no blank lines', doc(p('a'), p(), p(), p('b'), p()), 'a\n\nb\n'],
    ['entries that are no nodes are skipped', { type: 'doc', content: [null, 3, 'x', {}, { type: 7 }, p('a')] } as never, 'a\n'],
  ])('%s', (_name, d, expected) => {
    expect(documentToMarkdown(d)).toBe(expected);
  });

  test.each([null, undefined, 'text', 42, [], { content: 'x' }])('input %j writes nothing', (input) => {
    expect(documentToMarkdown(input)).toBe('');
  });

  test('a list next to a list with the same marker takes the other marker, so both stay lists', () => {
    const d = doc(ul(li(p('a'))), tasks(task(true, p('b'))), ul(li(p('c'))), ol(1, li(p('d'))), ol(1, li(p('e'))));
    expect(documentToMarkdown(d)).toBe('- a\n\n* [x] b\n\n- c\n\n1. d\n\n1) e\n');
  });

  test('a stored list is rewritten when the block between it and a same-marker list is gone', () => {
    const d = doc(withSource(ul(li(p('a'))), '- a'), withSource(ul(li(p('b'))), '-   b'), withSource(ul(li(p('c'))), '+ c'));
    expect(documentToMarkdown(d)).toBe('- a\n\n* b\n\n+ c\n');
  });

  test('a stored indented block after a list is rewritten so it does not join the list', () => {
    const d = doc(withSource(ul(li(p('a'))), '- a'), withSource(code(null, 'x'), '    x'));
    expect(documentToMarkdown(d)).toBe('- a\n\n```\nx\n```\n');
  });

  test('a stored indented block not deep enough to continue the list keeps its text', () => {
    const d = doc(withSource(ol(100, li(p('a'))), '100. a'), withSource(code(null, 'x'), '    x'));
    expect(documentToMarkdown(d)).toBe('100. a\n\n    x\n');
  });

  test('a stored fence left open at the end is closed once a block follows it', () => {
    const open = withSource(code('js', 'x\n'), '```js\nx\n');
    expect(documentToMarkdown(doc(open))).toBe('```js\nx\n');
    expect(documentToMarkdown(doc(open, p('after')))).toBe('```js\nx\n\n```\n\nafter\n');
    const openMath = withSource(mathBlock('y'), '$$\ny');
    expect(documentToMarkdown(doc(openMath, p('z')))).toBe('$$\ny\n$$\n\nz\n');
  });
});

describe('a file read as one source block', () => {
  test.each(['a\n', 'a', '\n\nx [\n\n\n', 'a\r\n', 'a\r\n\r\n'])('%j is written back unchanged', (text) => {
    expect(documentToMarkdown(doc(wholeDocument(text)))).toBe(text);
  });

  test('blocks added around it are joined by one blank line', () => {
    expect(documentToMarkdown(doc(p('top'), wholeDocument('body\n\n'), p('end')))).toBe('top\n\nbody\n\nend\n');
  });
});

describe('failures stay inside', () => {
  test('a block that cannot be written falls back to its stored source, the rest is still written', () => {
    const cyclic: JsonNode = { type: 'paragraph', attrs: { source: 'kept', sourceHash: '0000000000000000' }, content: [] };
    cyclic.content!.push(cyclic);
    expect(documentToMarkdown(doc(p('a'), cyclic, p('b')))).toBe('a\n\nkept\n\nb\n');
  });

  test('nesting far deeper than the writer can follow falls back to the stored source', () => {
    let deep: JsonNode = p('core');
    for (let level = 0; level < 100_000; level++) deep = quote(deep);
    const stored = { ...deep, attrs: { source: '> kept', sourceHash: 'ffffffffffffffff' } };
    expect(documentToMarkdown(doc(stored, p('after')))).toBe('> kept\n\nafter\n');
  });

  test('without a stored source it contributes nothing', () => {
    const cyclic: JsonNode = { type: 'blockquote', content: [] };
    cyclic.content!.push(cyclic);
    expect(documentToMarkdown(doc(p('a'), cyclic))).toBe('a\n');
  });
});

describe('pieces', () => {
  test('blockToMarkdown is the piece of one block, stored text included', () => {
    expect(blockToMarkdown(withSource(ul(li(p('x'))), '* x\n'))).toBe('* x');
    expect(blockToMarkdown(ul(li(p('x'))))).toBe('- x');
  });

  test('the piece cache writes exactly what documentToMarkdown writes, also after edits', () => {
    const cache = new MarkdownPieceCache<JsonNode>();
    const write = (d: JsonNode) => cache.write((d.content ?? []).map((b) => [b, () => b] as const));
    const blocks = [withSource(ul(li(p('a'))), '* a'), withSource(p('x'), 'x'), ul(li(p('b'))), withSource(code(null, 'c'), '    c')];
    const steps: JsonNode[][] = [
      blocks,
      [blocks[0], blocks[2]], // the paragraph between two lists removed
      [blocks[0], p('y'), blocks[2]],
      [ul(li(p('c'))), blocks[2]],
      [blocks[0], blocks[3]], // an indented block right after a list
      [blocks[1], blocks[3]],
    ];
    for (const step of steps) expect(write(doc(...step))).toBe(documentToMarkdown(doc(...step)));
  });
});
