import { describe, expect, it, test } from 'vitest';
import { documentStats, markdownToDocument } from '../index';
import { findCutPoints } from '../read/cutPoints';
import { parseMarkdownPiece, parseMarkdownTree } from '../read/markdownProcessor';
import { countText } from '../read/textCounts';
import { corpusFiles } from './markdownCorpus';

// Reading in pieces must give exactly what reading the whole text gives: the
// same blocks, the same sources, the same diagnostics. A piece length of 1 cuts
// at every place the scanner accepts, which is the hardest setting.
const WHOLE = { pieceLength: Infinity };
const EVERY_CUT = { pieceLength: 1 };

function expectSameAsWhole(text: string) {
  const whole = markdownToDocument(text, WHOLE);
  const pieces = markdownToDocument(text, EVERY_CUT);
  expect(pieces).toEqual(whole);
  return whole;
}

function freshStats(text: string) {
  const { words, characters } = countText(text);
  return { words, characters, blocks: parseMarkdownTree(text).children?.length ?? 0 };
}

describe('reading in pieces', () => {
  test('gives the whole-text result for every Markdown file in the installed packages', () => {
    const files = corpusFiles();
    expect(files.length).toBeGreaterThan(50);
    let blocks = 0;
    let cuts = 0;
    let diagnostics = 0;
    for (const file of files) {
      const whole = markdownToDocument(file.text, WHOLE);
      const pieces = markdownToDocument(file.text, EVERY_CUT);
      if (JSON.stringify(pieces) !== JSON.stringify(whole)) {
        expect({ file: file.path, result: pieces }).toEqual({ file: file.path, result: whole });
      }
      blocks += whole.doc.content.length;
      diagnostics += whole.diagnostics.length;
      cuts += findCutPoints(file.text, 1).length;
    }
    console.log(`pieces vs whole: ${files.length} files, ${blocks} blocks, ${diagnostics} diagnostics, ${cuts} candidate cuts, all identical`);
  }, 600_000);

  test.each([
    ['definition after its use, in another piece', 'see [a] and [t][b] and ![i][a]\n\nmiddle\n\n[a]: /x\n\n[B]: /y "t"'],
    ['footnote defined in another piece', 'note[^n] here\n\nmiddle\n\n[^n]: the note\n\n    more note'],
    ['definition-like line inside a fence', 'use [c] here\n\n```\n[c]: /not-a-definition\n```\n\nend'],
    ['definition inside a quote and a list', 'use [q] and [l]\n\n> [q]: /q\n\n- [l]: /l\n\nend'],
    ['definition label over quoted lines', 'use [a b]\n\n> [a\n> b]: /x\n\nend'],
    ['resolved reference inside an image description', '![x [b][z] y](u)\n\nmid\n\n```\n[z]: /fake\n```'],
    ['unclosed fence swallows the rest', 'a\n\n```\ncode\n\nmore\n\nlast'],
    ['fence opened inside a list item, closed at top level', '- a\n  ```\n  x\n```\nb\n\nc\n\n```\nd'],
    ['tilde fence with a backtick fence inside', '~~~\n```\n\ntext\n~~~\n\nafter'],
    ['longer closing fence needed', '````\n```\n\nx\n````\n\ny'],
    ['math block with blank lines', '$$\na\n\nb\n$$\n\nafter $x$'],
    ['unclosed math block', '$$\na\n\nb'],
    ['html comment over blank lines', '<!--\n\nhidden\n\n-->\n\nshown'],
    ['html script block', '<script>\n\nlet a\n\n</script>\n\nafter'],
    ['html block ending at a blank line', '<div>\n*a*\n\nb'],
    ['front matter with blank lines', '---\na: 1\n\nb: 2\n---\n\ntext'],
    ['unclosed front matter', '---\na: 1\n\nb\n\n...\n'],
    ['list continued after blank lines', '- a\n\n- b\n\n\n- c\n\nd'],
    ['ordered list continued', '1. a\n\n2. b\n\n3) c\n\nd'],
    ['list item with indented continuation', '- a\n\n  b\n\n      code\n\nc'],
    ['block quotes separated by a blank line', '> a\n\n> b\n\nc'],
    ['lazy continuation', '> a\nb\n\nc'],
    ['setext after blank', 'a\n\n===\n\n---\n\nb\n---'],
    ['indented code with blank lines', '    a\n\n    b\n\nc'],
    ['table then text', '| a |\n|---|\n| 1 |\n\ntext'],
    ['CR LF line ends', 'a\r\n\r\n```\r\nx\r\n\r\n```\r\n\r\n- b\r\n\r\n  c\r\n\r\nd\r\n'],
    ['lone CR line ends', 'a\r\rb\r\r```\r\rc'],
    ['byte order mark', '\uFEFFa\n\nb\n\n\uFEFFc\n\nd'],
    ['tabs', 'a\n\n\tcode\n\nb\n\n-\tc\n\nd'],
    ['footnote definition with indented continuation', '[^1]: a\n\n    b\n\nc[^1]'],
    ['depth failure in a later piece', 'a <b>\n\nb\n\n' + '>'.repeat(101) + ' x\n\nlast'],
  ])('%s', (_name, text) => {
    expectSameAsWhole(text);
  });

  it('never proposes a cut inside a fence opened on a CR LF line', () => {
    // A cut there would leave the rest of the document as one piece.
    const text = 'intro\n\n```ts\r\nlet a = 1;\r\n\r\nlet b = 2;\n```\n\nafter\n\nmore\n';
    const cuts = findCutPoints(text, 1);
    expect(cuts).not.toContain(text.indexOf('let b'));
    expect(cuts).toContain(text.indexOf('after'));
    expectSameAsWhole(text);
  });
});

describe('documentStats after edits', () => {
  test('reusing unchanged pieces gives the fresh count after every edit', () => {
    const files = corpusFiles().slice(0, 60);
    let text = files.map((f) => f.text).join('\n\n');
    expect(documentStats(text)).toEqual(freshStats(text));
    const edits: Array<(t: string) => string> = [
      (t) => t.replace(' the ', ' THE '),
      (t) => t.slice(0, t.length / 2) + '\n\n```\nopened fence\n\n' + t.slice(t.length / 2),
      (t) => t.replace('\n\n```\nopened fence\n\n', '\n\n'),
      (t) => '---\ntitle: x\n---\n\n' + t,
      (t) => t.slice(0, t.length / 3) + '\n\n[d]: /x\n\n' + t.slice(t.length / 3),
      (t) => t.slice(0, t.length - 500),
    ];
    for (const edit of edits) {
      text = edit(text);
      expect(documentStats(text)).toEqual(freshStats(text));
    }
  }, 300_000);

  // Counting right after a read takes the shapes of the pieces the reader parsed.
  test.each([
    ['real files', () => corpusFiles().slice(60, 90).map((f) => f.text).join('\n\n')],
    ['a definition that only looks defined', () => 'use [x] here\n\n' + 'text\n\n'.repeat(600) + '```\n[x]: /fake\n```\n'],
    ['a fence the cut scanner misses, which takes in later pieces', () => '- a\n  ```\n  x\n```\nb\n\n' + 'c\n\n'.repeat(1500) + '```\nd'],
    ['front matter and a byte order mark', () => '\uFEFF---\na: 1\n---\n\n' + '- item\n\n'.repeat(700) + 'end'],
  ])('after reading %s, the count is the fresh count', (_name, make) => {
    const text = make();
    markdownToDocument(text);
    expect(documentStats(text)).toEqual(freshStats(text));
  }, 300_000);
});

// A piece is parsed without the syntax it cannot contain (tables, bare addresses)
// and the search for addresses runs only over text that may hold one; the tree
// must be the one the full parser gives.
describe('a piece parsed with only the syntax it may contain', () => {
  test.each([
    ['one-column tables marked by colons', 'a\n:-\n\nb\n-:\n\nc\n :-: \n\nd\n---'],
    ['table with pipes', 'a | b\n- | -\n1 | 2'],
    ['www. behind an escape', 'see www\\.example.com'],
    ['http:// behind an escape', 'see http\\://x.y/z'],
    ['an @ spelt as a character reference', 'user&#64;example.com'],
    ['a w spelt as a character reference', '&#119;ww.example.com'],
    ['an h spelt as a character reference', '&#104;ttps://x.y'],
    ['address right after a link', '[a](b)www.example.com'],
    ['addresses in any case', 'Www.Example.com and HTTPS://X.Y/z and MAILTO:a@b.c'],
    ['mail and chat addresses', 'mailto:a@b.c xmpp:a@b.c/r and a.b+c@d.e'],
    ['addresses only in link targets', '[x](https://example.com) ![i](http://x.y/i.png) <https://example.com>\n\n[d]: https://d.e'],
    ['addresses in code, HTML and headings', '`www.example.com` <span title="http://x.y">t</span>\n\n# see https://x.y'],
    ['no address and no table', 'plain *text* with [a link](/x) and `code`\n\n- a\n- b'],
  ])('%s', (_name, text) => {
    expect(parseMarkdownPiece(text)).toEqual(parseMarkdownTree(text));
  });
});
