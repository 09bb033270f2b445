import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { blockHash, documentStats, documentToMarkdown, markdownToDocument } from '../index';
import type { JsonNode, ParseResult } from '../types';

function expectWellFormed(result: ParseResult) {
  expect(result.doc.type).toBe('doc');
  expect(result.doc.content.length).toBeGreaterThan(0);
  expect(Array.isArray(result.diagnostics)).toBe(true);
  for (const block of result.doc.content) {
    if (block.attrs?.source === undefined) continue;
    expect(block.attrs.sourceHash).toMatch(/^[0-9a-f]{16}$/);
  }
}

describe('pathological inputs never throw and never hang', () => {
  // Tens of thousands where the parser is linear. Where the parser itself is
  // quadratic (nested links, emphasis runs, unclosed links: about 135 s for
  // 20,000 emphasis markers; nested list levels: 46 s for 4,000), a few
  // thousand are enough to show that nothing throws.
  const MANY = 20_000;
  const SOME = 4_000;
  const FEW = 1_000;
  const cases: Array<[string, () => string]> = [
    ['nested brackets', () => '['.repeat(MANY) + 'a' + ']'.repeat(MANY)],
    ['nested links', () => '[a'.repeat(SOME) + '](b)'.repeat(SOME)],
    ['emphasis markers', () => '*'.repeat(SOME) + 'a' + '*'.repeat(SOME)],
    ['alternating emphasis', () => '*a _b '.repeat(MANY)],
    ['nested block quotes', () => '>'.repeat(MANY) + ' a'],
    ['nested list levels', () => '- '.repeat(FEW) + 'a'],
    ['nested ordered lists', () => '1. '.repeat(FEW) + 'a'],
    ['backtick runs', () => Array.from({ length: MANY }, (_, i) => '`'.repeat((i % 40) + 1) + 'a').join(' ')],
    ['unclosed links', () => '[a](b '.repeat(SOME)],
    ['unclosed link destinations', () => '[a]('.repeat(SOME)],
    ['unclosed images', () => '![a]('.repeat(MANY)],
    ['angle brackets', () => '<a '.repeat(MANY)],
    ['unclosed html comments', () => '<!-- a\n\n'.repeat(MANY / 4)],
    ['dollar runs', () => Array.from({ length: MANY }, (_, i) => '$'.repeat((i % 7) + 1) + 'x').join(' ')],
    ['table pipes', () => '|'.repeat(MANY) + '\n' + '|-'.repeat(MANY / 2) + '\n' + 'a|'.repeat(MANY)],
    ['many definitions and references', () => Array.from({ length: SOME }, (_, i) => `[r${i}]: /u${i}\n\nsee [r${i}]`).join('\n\n')],
    ['deep quote with a list per level', () => Array.from({ length: 300 }, (_, i) => '> '.repeat(i) + '- a').join('\n')],
  ];
  test.each(cases)('%s', (_name, make) => {
    const text = make();
    const result = markdownToDocument(text);
    expectWellFormed(result);
    const stats = documentStats(text);
    expect(stats.characters).toBeGreaterThan(0);
  }, 600_000);
});

// Markdown-ish fragments: syntax characters, block starts, line ends of every kind.
const fragment = fc.constantFrom(
  '# ', '## ', '- ', '* ', '+ ', '1. ', '3) ', '> ', '```', '```js x', '~~~', '````', '$$', '$', '*', '**', '_', '__',
  '`', '[', ']', '(', ')', '![', '<div>', '</div>', '<!--', '-->', '<script>', '</script>', '<b>', '|', '| a |', '|:--|',
  '---', '===', '***', '\n', '\n', '\n\n', '\n\n', '  ', '    ', '\t', 'a', 'word', 'b c', '[^1]', '[^1]: x', '[a]: /u',
  '[a]', '[t][a]', '\r\n', '\r', 'https://x.y', 'www.x.y', 'a@b.c', '&#64;', '&amp;', ':-', '-:', '~~', '\\', '- [ ] ', '- [x] ', 'É', '你好', '\uFEFF', 'mermaid',
);
const markdownish = fc.array(fragment, { maxLength: 80 }).map((parts) => parts.join(''));

describe('random Markdown-ish text', () => {
  test('reads without throwing, in pieces exactly as whole, with fingerprints that match', () => {
    fc.assert(
      fc.property(markdownish, (text) => {
        let whole: ParseResult;
        let pieces: ParseResult;
        try {
          whole = markdownToDocument(text, { pieceLength: Infinity });
          pieces = markdownToDocument(text, { pieceLength: 1 });
          documentStats(text);
        } catch (error) {
          throw new Error(`reproduce with markdownToDocument(${JSON.stringify(text)}): ${String(error)}`);
        }
        if (JSON.stringify(whole) !== JSON.stringify(pieces)) {
          throw new Error(`pieces differ from whole for ${JSON.stringify(text)}`);
        }
        for (const block of whole.doc.content) {
          if (typeof block.attrs?.sourceHash !== 'string') continue;
          const { source: _s, sourceHash, ...attrs } = block.attrs;
          const bare: JsonNode = { ...block, attrs: block.type === 'rawBlock' ? { ...attrs, source: _s } : attrs };
          if (blockHash(bare) !== sourceHash) throw new Error(`fingerprint mismatch for ${JSON.stringify(text)}`);
        }
      }),
      { numRuns: 400 },
    );
  }, 600_000);
});

describe('a piece kept as source', () => {
  test('writes back exactly, between blocks read as usual, with a diagnostic', () => {
    const slow = '- '.repeat(50) + 'a';
    for (const eol of ['\n', '\r\n']) {
      const text = [`# Title`, `First paragraph.`, '', slow, '', '', 'After it.', ''].join(eol);
      const pieces: string[] = [];
      markdownToDocument(text, { pieceLength: 8, onPiece: (start, end) => pieces.push(`${start}:${end}`) });
      const slowPiece = pieces.find((key) => {
        const [start, end] = key.split(':').map(Number);
        return text.slice(start, end).includes(slow);
      })!;
      const result = markdownToDocument(text, { pieceLength: 8, keepAsSource: new Set([slowPiece]) });
      const kept = result.doc.content.filter((block) => block.attrs?.mdastType === 'keptSource');
      // The piece is cut where cutting is safe, so it may hold more than the slow line.
      expect(kept).toHaveLength(1);
      expect(String(kept[0].attrs?.source)).toContain(slow);
      expect(result.diagnostics).toContain('一段 Markdown 解析过久，已作为源码块保留。');
      expect(result.doc.content.at(-1)?.type).toBe('paragraph');
      expect(documentToMarkdown(result.doc)).toBe(text);
    }
  });
});
