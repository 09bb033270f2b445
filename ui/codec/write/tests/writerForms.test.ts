import { describe, expect, test } from 'vitest';
import type { JsonNode } from '../../types';
import { blockToMarkdown } from '../documentToMarkdown';
import {
  bold, br, cell, code, codeMark, h, highlight, hr, image, italic, li, link, math, mathBlock, node, ol, p, quote, raw,
  row, strike, t, table, task, tasks, th, ul, underline,
} from './builders';

// Blocks without a stored source, as the editor creates them, and the text the
// writer gives each one.
const cases: [string, JsonNode, string][] = [
  ['bullet list', ul(li(p('item')), li(p('two'))), '- item\n- two'],
  ['ordered list counts up from its start', ol(3, li(p('a')), li(p('b'))), '3. a\n4. b'],
  ['ordered list without a usable start', ol('x', li(p('a'))), '1. a'],
  ['task list', tasks(task(true, p('done')), task(false, p('open'))), '- [x] done\n- [ ] open'],
  ['list item continuation indent', ul(li(p('a'), p('b'))), '- a\n\n  b'],
  ['nested list', ul(li(p('a'), ul(li(p('b'))))), '- a\n  - b'],
  ['empty list item', ul(li()), '-'],
  ['thematic break', hr(), '***'],
  ['heading is ATX', h(2, 'Title'), '## Title'],
  ['heading level clamped', h(9, 'x'), '###### x'],
  ['heading level not a number', h('2', 'x'), '# x'],
  ['bold', p(t('bold', bold())), '**bold**'],
  ['italic', p(t('it', italic())), '*it*'],
  ['strike', p(t('gone', strike())), '~~gone~~'],
  ['all three wrap strong, emphasis, strike', p(t('x', strike(), bold(), italic())), '~~***x***~~'],
  ['underline and highlight write their text only', p(t('u', underline()), ' ', t('h', highlight())), 'u h'],
  ['code text keeps bold', p(t('c', bold(), codeMark())), '**`c`**'],
  ['a mark shared by neighbours wraps them together', p(t('old ', strike()), t('value', strike(), italic())), '~~old *value*~~'],
  ['the mark most neighbours share is outermost', p(t('a ', bold()), t('b', bold(), italic()), t(' c', bold())), '**a *b* c**'],
  ['one link around differently marked texts', p(t('a ', link('u')), t('b', link('u'), bold()), t(' c', link('u'))), '[a **b** c](u)'],
  ['neighbouring links to different places stay apart', p(t('a', link('u')), t('b', link('v'))), '[a](u)[b](v)'],
  ['texts differing only in unwritten marks are one text', p(t('a', bold()), t('b', bold(), underline())), '**ab**'],
  ['a second link mark is not written', p(t('x', link('u'), link('v')), t('y', link('u'))), '[xy](u)'],
  ['paragraph that spells syntax is escaped', p('# not a heading'), '\\# not a heading'],
  ['paragraph line feeds stay', p('a\nb'), 'a\nb'],
  ['hard break', p('a', br(), 'b'), 'a\\\nb'],
  ['level-2 heading with a break keeps its line as setext', h(2, 'a\nb'), 'a\nb\n-'],
  ['fenced code', code(null, 'x = 1'), '```\nx = 1\n```'],
  ['fence after the language', code('js', 'a()'), '```js\na()\n```'],
  ['fence longer than a backtick run in the code', code(null, '```\nx'), '````\n```\nx\n````'],
  ['empty code block', code('py', ''), '```py\n```'],
  ['mermaid', node('mermaid', { code: 'graph TD', theme: 'dark' }), '```mermaid\ngraph TD\n```'],
  ['math block', mathBlock('x^2'), '$$\nx^2\n$$'],
  ['math fence longer than a dollar run', mathBlock('a$$b'), '$$$\na$$b\n$$$'],
  ['empty math block', mathBlock(''), '$$\n$$'],
  ['inline code', p(t('a', codeMark())), '`a`'],
  ['inline code holding a backtick', p(t('a`b', codeMark())), '``a`b``'],
  ['inline code starting with a backtick is padded', p(t('`a', codeMark())), '`` `a ``'],
  ['inline code of spaces is not padded', p(t(' ', codeMark())), '` `'],
  ['inline math', p(math('x')), '$x$'],
  ['inline math holding a dollar', p(math('a$b')), '$$a$b$$'],
  ['inline math starting with a dollar is padded', p(math('$x')), '$$ $x $$'],
  ['inline math keeps its marks', p({ type: 'mathInline', attrs: { latex: 'y' }, marks: [bold()] }), '**$y$**'],
  ['inline image inside a link', p({ type: 'imageInline', attrs: { src: 'i.svg', alt: 'B', title: null }, marks: [link('https://h.example')] }), '[![B](i.svg)](https://h.example)'],
  ['inline HTML verbatim, addresses included', p('x ', node('htmlInline', { html: '<a href="https://ex.com/a">' }), 't', node('htmlInline', { html: '</a>' })), 'x <a href="https://ex.com/a">t</a>'],
  ['footnote reference', p('Text', node('footnoteReference', { label: '1' }), '.'), 'Text[^1].'],
  ['reference link with its address unchanged', p(t('t', { type: 'link', attrs: { href: '/x', reference: { type: 'full', label: 'a', href: '/x' } } })), '[t][a]'],
  ['reference link whose address was changed', p(t('t', { type: 'link', attrs: { href: '/y', reference: { type: 'full', label: 'a', href: '/x' } } })), '[t](/y)'],
  ['fence keeps its info string', node('codeBlock', { language: 'js', meta: 'title=x' }, t('a')), '```js title=x\na\n```'],
  ['loose list', node('bulletList', { spread: true }, li(p('a')), li(p('b'))), '- a\n\n- b'],
  ['link', p(t('text', link('https://a.b/c'))), '[text](https://a.b/c)'],
  ['link with a space in the url', p(t('x', link('a b.md'))), '[x](<a b.md>)'],
  ['link whose text is its url', p(t('https://a.b', link('https://a.b'))), '<https://a.b>'],
  ['link without href', p(t('t', link(null))), '[t]()'],
  ['link around code', p(t('c', codeMark(), link('u'))), '[`c`](u)'],
  ['link around bold', p(t('b', bold(), link('u'))), '[**b**](u)'],
  ['image block without width', image('p.png', 'a', null, 320), '![a](p.png)'],
  ['image with title', image('p.png', 'a', 'T'), '![a](p.png "T")'],
  ['image without alt', image('p.png'), '![](p.png)'],
  ['block quote', quote(p('a'), p('b')), '> a\n>\n> b'],
  ['raw block verbatim', raw('html', '<div>\n  x\n</div>'), '<div>\n  x\n</div>'],
  ['raw block without source', raw('html', ''), ''],
  ['unknown block with source', node('callout', { source: '::: x\n:::' }), '::: x\n:::'],
  ['unknown block with text', node('callout', {}, p('said')), 'said'],
  ['unknown block without text', node('callout', {}), ''],
  ['empty paragraph', p(), ''],
];

describe('blocks written anew', () => {
  test.each(cases)('%s', (_name, block, expected) => {
    expect(blockToMarkdown(block)).toBe(expected);
  });
});

const tables: [string, JsonNode, string][] = [
  [
    'columns padded in UTF-16 units, CJK included',
    table(['left', 'center', 'right'],
      row(th(p('中文')), th(p('b')), th(p('c'))),
      row(cell(p('x')), cell(p('longer')), cell(p('1')))),
    '| 中文 |    b   |  c |\n| :- | :----: | -: |\n| x  | longer |  1 |',
  ],
  [
    'centred padding puts the larger half on the left',
    table(['center'], row(th(p('ab'))), row(cell(p('abcde')))),
    '|   ab  |\n| :---: |\n| abcde |',
  ],
  [
    'alignment taken from header cells when the table has none',
    table(null, row(node('tableHeader', { align: 'right' }, p('a'))), row(cell(p('bbb')))),
    '|   a |\n| --: |\n| bbb |',
  ],
  ['vertical bar escaped in text and code', table(null, row(th(p('a|b')), th(p(t('c|d', codeMark()))))), '| a\\|b | `c\\|d` |\n| ---- | ------ |'],
  ['hard break in a cell is a space', table(null, row(th(p('a', br(), 'b')))), '| a b |\n| --- |'],
  ['two paragraphs in a cell run together', table(null, row(th(p('a'), p('b')))), '| ab |\n| -- |'],
  ['a code block in a cell stays on the row', table(null, row(th(code('js', 'a\nb')))), '| `a b` |\n| ----- |'],
  ['short rows filled, longer body row widens the header', table(null, row(th(p('a'))), row(cell(p('b')), cell(p('c')))), '| a |   |\n| - | - |\n| b | c |'],
  ['rows without cells dropped', table(null, row(th(p('a'))), row()), '| a |\n| - |'],
  [
    'a cell merged across columns keeps the cells after it in their columns',
    table(null,
      row(th(p('a')), th(p('b')), th(p('c'))),
      row(node('tableCell', { colspan: 2, rowspan: 1 }, p('wide')), cell(p('z')))),
    '| a    | b | c |\n| ---- | - | - |\n| wide |   | z |',
  ],
  [
    'a cell merged down keeps the row below in its columns',
    table(null,
      row(th(p('a')), th(p('b')), th(p('c'))),
      row(cell(p('x')), node('tableCell', { colspan: 1, rowspan: 2 }, p('tall')), cell(p('y'))),
      row(cell(p('1')), cell(p('3')))),
    '| a | b    | c |\n| - | ---- | - |\n| x | tall | y |\n| 1 |      | 3 |',
  ],
  ['table without rows writes nothing', table(null, row()), ''],
];

describe('tables written anew', () => {
  test.each(tables)('%s', (_name, block, expected) => {
    expect(blockToMarkdown(block)).toBe(expected);
  });
});
