import { describe, expect, test } from 'vitest';
import { blockHash, documentStats, markdownToDocument, tableAlignments } from '../index';
import type { JsonNode } from '../types';

/** A top-level block without its source attributes, for comparing shapes. */
function shape(node: JsonNode): JsonNode {
  if (!node.attrs) return node;
  const { source, sourceHash: _hash, sourceBefore: _before, sourceAfter: _after, sourceNext: _next, ...rest } = node.attrs;
  // A raw block's source is its content as well.
  if (node.type === 'rawBlock') rest.source = source;
  const copy: JsonNode = { ...node };
  if (Object.keys(rest).length > 0) copy.attrs = rest;
  else delete copy.attrs;
  return copy;
}

function blocks(text: string): JsonNode[] {
  return markdownToDocument(text).doc.content;
}

describe('markdownToDocument: blocks', () => {
  const cases: Array<[string, string, JsonNode[]]> = [
    ['ATX heading', '## Hi', [{ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Hi' }] }]],
    ['setext heading', 'Title\n===', [{ type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'Title' }] }]],
    ['block image', '![a](p.png)', [{ type: 'image', attrs: { src: 'p.png', alt: 'a', title: null, width: null, align: null } }]],
    ['block image with title', '![a](p.png "T")', [{ type: 'image', attrs: { src: 'p.png', alt: 'a', title: 'T', width: null, align: null } }]],
    ['fence with info string', '```js title=x\nlet a\n```', [{ type: 'codeBlock', attrs: { language: 'js', meta: 'title=x' }, content: [{ type: 'text', text: 'let a' }] }]],
    ['empty fence', '```\n```', [{ type: 'codeBlock', attrs: { language: null } }]],
    ['indented code', '    x = 1', [{ type: 'codeBlock', attrs: { language: null }, content: [{ type: 'text', text: 'x = 1' }] }]],
    ['mermaid fence', '```mermaid\ngraph TD\n```', [{ type: 'mermaid', attrs: { code: 'graph TD', theme: null } }]],
    ['Mermaid fence, mixed case', '```MerMaid\na\n```', [{ type: 'mermaid', attrs: { code: 'a', theme: null } }]],
    ['thematic break', '___', [{ type: 'horizontalRule' }]],
    ['math block', '$$\nx^2\n$$', [{ type: 'mathBlock', attrs: { latex: 'x^2' } }]],
    ['html block', '<div>\n*a*\n</div>', [{ type: 'rawBlock', attrs: { mdastType: 'html', source: '<div>\n*a*\n</div>' } }]],
    ['front matter', '---\ntitle: x\n---', [{ type: 'rawBlock', attrs: { mdastType: 'yaml', source: '---\ntitle: x\n---' } }]],
    [
      'front matter only at the start',
      'a\n\n---\ntitle: x\n---',
      [
        { type: 'paragraph', content: [{ type: 'text', text: 'a' }] },
        { type: 'horizontalRule' },
        { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'title: x' }] },
      ],
    ],
    [
      'ordered list',
      '3. a\n4. b',
      [
        {
          type: 'orderedList',
          attrs: { start: 3 },
          content: [
            { type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }] }] },
            { type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'b' }] }] },
          ],
        },
      ],
    ],
    [
      'task list mixed with plain items',
      '- [ ] a\n- b',
      [
        {
          type: 'taskList',
          content: [
            { type: 'taskItem', attrs: { checked: false }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }] }] },
            { type: 'taskItem', attrs: { checked: false }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'b' }] }] },
          ],
        },
      ],
    ],
    [
      'ordered task list',
      '1. [x] a',
      [{ type: 'taskList', content: [{ type: 'taskItem', attrs: { checked: true }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }] }] }] }],
    ],
    [
      'empty list item',
      '-',
      [{ type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph' }] }] }],
    ],
    [
      'table with alignment',
      '| a | b |\n|:--|--:|\n| 1 | 2 |',
      [
        {
          type: 'table',
          attrs: { align: ['left', 'right'] },
          content: [
            {
              type: 'tableRow',
              content: [
                { type: 'tableHeader', attrs: { align: 'left' }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }] }] },
                { type: 'tableHeader', attrs: { align: 'right' }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'b' }] }] },
              ],
            },
            {
              type: 'tableRow',
              content: [
                { type: 'tableCell', attrs: { align: 'left' }, content: [{ type: 'paragraph', content: [{ type: 'text', text: '1' }] }] },
                { type: 'tableCell', attrs: { align: 'right' }, content: [{ type: 'paragraph', content: [{ type: 'text', text: '2' }] }] },
              ],
            },
          ],
        },
      ],
    ],
  ];
  test.each(cases)('%s', (_name, text, expected) => {
    const result = markdownToDocument(text);
    expect(result.doc.content.map(shape)).toEqual(expected);
  });
});

describe('markdownToDocument: inline content', () => {
  const cases: Array<[string, string, JsonNode[]]> = [
    ['marks nest outermost first', '***a*** ~~b~~', [
      { type: 'text', text: 'a', marks: [{ type: 'italic' }, { type: 'bold' }] },
      { type: 'text', text: ' ' },
      { type: 'text', text: 'b', marks: [{ type: 'strike' }] },
    ]],
    ['neighbouring text with equal marks merges', '**a**__b__', [{ type: 'text', text: 'ab', marks: [{ type: 'bold' }] }]],
    ['code and link', '[`x`](u)', [{ type: 'text', text: 'x', marks: [{ type: 'link', attrs: { href: 'u' } }, { type: 'code' }] }]],
    ['inline math and hard break', '$x$\\\ny', [
      { type: 'mathInline', attrs: { latex: 'x' } },
      { type: 'hardBreak' },
      { type: 'text', text: 'y' },
    ]],
    ['marked hard break', '*a  \nb*', [
      { type: 'text', text: 'a', marks: [{ type: 'italic' }] },
      { type: 'hardBreak', marks: [{ type: 'italic' }] },
      { type: 'text', text: 'b', marks: [{ type: 'italic' }] },
    ]],
  ];
  test.each(cases)('%s', (_name, text, expected) => {
    expect(blocks(text)[0].content).toEqual(expected);
  });
});

describe('markdownToDocument: diagnostics', () => {
  const cases: Array<[string, string, string[], (doc: JsonNode[]) => void]> = [
    ['definition and reference link', '[t][a]\n\n[a]: /x', ['无法识别的块级语法「definition」已作为源码块保留。'], (doc) => {
      const reference = { type: 'full', label: 'a', href: '/x' };
      expect(doc[0].content).toEqual([{ type: 'text', text: 't', marks: [{ type: 'link', attrs: { href: '/x', reference } }] }]);
      expect(shape(doc[1])).toEqual({ type: 'rawBlock', attrs: { mdastType: 'definition', source: '[a]: /x' } });
    }],
    ['collapsed and shortcut references, defined after their use', '[A][] [b]\n\n[a]: /x\n[B]: /y', ['无法识别的块级语法「definition」已作为源码块保留。', '无法识别的块级语法「definition」已作为源码块保留。'], (doc) => {
      expect(doc[0].content).toEqual([
        { type: 'text', text: 'A', marks: [{ type: 'link', attrs: { href: '/x', reference: { type: 'collapsed', label: 'A', href: '/x' } } }] },
        { type: 'text', text: ' ' },
        { type: 'text', text: 'b', marks: [{ type: 'link', attrs: { href: '/y', reference: { type: 'shortcut', label: 'b', href: '/y' } } }] },
      ]);
    }],
    ['footnote reference and definition', 'a[^1]\n\n[^1]: note', ['无法识别的块级语法「footnoteDefinition」已作为源码块保留。'], (doc) => {
      expect(doc[0].content).toEqual([{ type: 'text', text: 'a' }, { type: 'footnoteReference', attrs: { label: '1' } }]);
      expect(doc[1].attrs?.mdastType).toBe('footnoteDefinition');
    }],
    ['image with text', '![a](p.png) more', [], (doc) => {
      expect(doc[0].content).toEqual([
        { type: 'imageInline', attrs: { src: 'p.png', alt: 'a', title: null } },
        { type: 'text', text: ' more' },
      ]);
    }],
    ['image in a block quote', '> ![a](p.png)', [], (doc) => {
      expect(doc[0].content?.[0].content).toEqual([{ type: 'imageInline', attrs: { src: 'p.png', alt: 'a', title: null } }]);
    }],
    ['image in a list item', '- ![a](p.png)', [], (doc) => {
      expect(doc[0].type).toBe('bulletList');
    }],
    ['two inline images, one without alt text', '![](a.png) ![b](b.png)', [], (doc) => {
      expect(doc[0].content).toEqual([
        { type: 'imageInline', attrs: { src: 'a.png', alt: '', title: null } },
        { type: 'text', text: ' ' },
        { type: 'imageInline', attrs: { src: 'b.png', alt: 'b', title: null } },
      ]);
    }],
    ['linked image without alt text, alone in its paragraph', '[![](logo.png)](https://h.example)', [], (doc) => {
      expect(doc[0].content).toEqual([
        { type: 'imageInline', attrs: { src: 'logo.png', alt: '', title: null }, marks: [{ type: 'link', attrs: { href: 'https://h.example' } }] },
      ]);
    }],
    ['image by reference', '![a][i] x\n\n[i]: p.png', ['无法识别的块级语法「definition」已作为源码块保留。'], (doc) => {
      expect(doc[0].content?.[0]).toEqual({ type: 'imageInline', attrs: { src: 'p.png', alt: 'a', title: null, reference: { type: 'full', label: 'i', href: 'p.png' } } });
    }],
    ['inline html', 'a <b>x</b>', [], (doc) => {
      expect(doc[0].content).toEqual([
        { type: 'text', text: 'a ' },
        { type: 'htmlInline', attrs: { html: '<b>' } },
        { type: 'text', text: 'x' },
        { type: 'htmlInline', attrs: { html: '</b>' } },
      ]);
    }],
    ['loose list', '- a\n\n- b', [], (doc) => {
      expect(shape(doc[0]).attrs).toEqual({ spread: true });
    }],
    ['html block and front matter are not degradations', '---\na: 1\n---\n\n<div>\n</div>', [], (doc) => {
      expect(doc.map((b) => b.attrs?.mdastType)).toEqual(['yaml', 'html']);
    }],
  ];
  test.each(cases)('%s', (_name, text, expectedMessages, check) => {
    const result = markdownToDocument(text);
    expect(result.diagnostics).toEqual(expectedMessages);
    check(result.doc.content);
  });
});

describe('markdownToDocument: sources and fingerprints', () => {
  test('every top-level block keeps its exact text and the fingerprint of what it was read as', () => {
    const text = '\n\n# A\r\n\r\nline one\r\nline two\r\n\r\n* x\r\n* y\r\n\n\n';
    const doc = markdownToDocument(text).doc;
    expect(doc.content.map((b) => b.attrs?.source)).toEqual(['# A', 'line one\r\nline two', '* x\r\n* y']);
    for (const block of doc.content) expect(block.attrs?.sourceHash).toBe(blockHash(shape(block)));
    expect(doc.content[0].attrs?.sourceHash).toMatch(/^[0-9a-f]{16}$/);
  });

  test.each([
    ['indented fence', '   ```\n   c\n   ```\n', '   ```\n   c\n   ```'],
    ['indented paragraph after a list', '10. a\n\n   text\n', '   text'],
    ['indented math block', ' $$\n x\n $$', ' $$\n x\n $$'],
  ])('a top-level %s keeps its first line\'s indentation in its source', (_name, text, source) => {
    expect(blocks(text).at(-1)?.attrs?.source).toBe(source);
  });

  test('a setext heading keeps its underline in its source', () => {
    expect(blocks('Title\n=====\n')[0].attrs?.source).toBe('Title\n=====');
  });

  test('a text that starts with a byte order mark slices its sources after it', () => {
    expect(blocks('\uFEFFabc\n\ndef').map((b) => b.attrs?.source)).toEqual(['abc', 'def']);
  });

  test('a raw block inside a quote holds its text without the quote markers', () => {
    const quote = blocks('> <div>\n> x\n> </div>')[0];
    expect(quote.content?.[0]).toEqual({ type: 'rawBlock', attrs: { mdastType: 'html', source: '<div>\nx\n</div>' } });
  });

  test.each([
    ['empty text', ''],
    ['blank lines only', '\n  \n\t\n'],
  ])('%s reads as one empty paragraph without source', (_name, text) => {
    expect(markdownToDocument(text)).toEqual({ doc: { type: 'doc', content: [{ type: 'paragraph' }] }, diagnostics: [] });
  });
});

describe('markdownToDocument: failures', () => {
  const WHOLE_HASH = blockHash({ type: 'rawBlock', attrs: { mdastType: 'markdown' } });

  test.each([
    ['99 nested block quotes load', 99, false],
    ['100 nested block quotes exceed the inline depth', 100, true],
  ])('%s', (_name, depth, fails) => {
    const text = '>'.repeat(depth) + ' deep\n';
    const result = markdownToDocument(text);
    if (!fails) {
      expect(result.diagnostics).toEqual([]);
      expect(result.doc.content[0].type).toBe('blockquote');
      return;
    }
    expect(result.diagnostics).toEqual(['Markdown 解析失败，已整篇降级为源码块：Markdown 行内嵌套超过 100 层']);
    expect(result.doc).toEqual({
      type: 'doc',
      content: [{ type: 'rawBlock', attrs: { mdastType: 'markdown', source: text, sourceHash: WHOLE_HASH } }],
    });
  });

  test('102 nested block quotes around a rule exceed the block depth; earlier messages stay', () => {
    const text = '[a]: /x\n\n' + '>'.repeat(102) + ' ***\n';
    const result = markdownToDocument(text);
    expect(result.diagnostics).toEqual([
      '无法识别的块级语法「definition」已作为源码块保留。',
      'Markdown 解析失败，已整篇降级为源码块：Markdown 嵌套超过 100 层',
    ]);
    expect(result.doc.content).toHaveLength(1);
    expect(result.doc.content[0].attrs?.source).toBe(text);
  });

  test.each([[42], [null], [undefined], [{ text: 'a' }]])('input %j that is not text', (input) => {
    expect(markdownToDocument(input)).toEqual({
      doc: { type: 'doc', content: [{ type: 'rawBlock', attrs: { mdastType: 'markdown', source: '', sourceHash: WHOLE_HASH } }] },
      diagnostics: ['输入不是字符串，无法解析为 Markdown，已整篇降级为源码块。'],
    });
  });
});

describe('tableAlignments', () => {
  test.each([
    ['own list wins', { type: 'table', attrs: { align: ['left', null] }, content: [{ type: 'tableRow', content: [{ type: 'tableHeader', attrs: { align: 'right' } }, { type: 'tableHeader', attrs: { align: 'center' } }] }] }, ['left', 'center']],
    ['header cells fill gaps and extend', { type: 'table', attrs: { align: null }, content: [{ type: 'tableRow', content: [{ type: 'tableHeader', attrs: { align: 'right' } }, { type: 'tableHeader', attrs: { align: 'justify' } }] }] }, ['right', null]],
    ['odd values become null', { type: 'table', attrs: { align: ['LEFT', 3] } }, [null, null]],
    ['no rows, no list', { type: 'table' }, []],
  ] as Array<[string, JsonNode, unknown[]]>)('%s', (_name, table, expected) => {
    expect(tableAlignments(table)).toEqual(expected);
  });
});

describe('documentStats', () => {
  test.each([
    ['Hello, world — 你好！', { words: 4, characters: 18, blocks: 1 }],
    ["don't re-use snake_case", { words: 3, characters: 23, blocks: 1 }],
    ['', { words: 0, characters: 0, blocks: 0 }],
    ['\n \n', { words: 0, characters: 3, blocks: 0 }],
    ['---\na: 1\n---\n\n<div>\n\n[a]: /x\n\n😀 カナ 한글', { words: 9, characters: 37, blocks: 4 }],
    [42, { words: 0, characters: 0, blocks: 0 }],
  ] as Array<[unknown, object]>)('%j', (text, expected) => {
    expect(documentStats(text)).toEqual(expected);
  });
});
