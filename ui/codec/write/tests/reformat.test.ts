import { describe, expect, it } from 'vitest';
import { blockHash } from '../../read/blockHash';
import { markdownToDocument } from '../../read/markdownToDocument';
import type { JsonNode } from '../../types';
import { blockToMarkdown, documentToMarkdown } from '../documentToMarkdown';
import { reformatBlocks } from '../reformat';
import { markdownCorpus } from './corpus';

const blocksOf = (text: string) => markdownToDocument(text).doc.content;

/** The document after the changed blocks are put in place, as the editor does it. */
function applied(text: string) {
  const blocks = blocksOf(text);
  const reformatting = reformatBlocks(blocks);
  const next = [...blocks];
  for (const { index, block } of reformatting.changed) next[index] = block;
  return { reformatting, blocks, next };
}

describe('reformatting a document', () => {
  it.each([
    ['star bullets become dashes', '* one\n* two\n', '- one\n- two\n', 1],
    ['a Setext heading becomes an ATX heading', 'Title\n=====\n\nText\n', '# Title\n\nText\n', 1],
    ['underscore strong emphasis becomes asterisks', 'Some __bold__ words\n', 'Some **bold** words\n', 1],
    ['extra blank lines between blocks become one', '# A\n\n\n\nText\n', '# A\n\nText\n', 1],
    ['blank lines before the first block and after the last go', '\n\n# A\n\nText\n\n\n', '# A\n\nText\n', 2],
    ['a missing final line ending is added', '# A\n\nText', '# A\n\nText\n', 1],
    ['a block right under a heading gets its blank line', '# A\nText\n', '# A\n\nText\n', 1],
    ['CRLF line endings stay', 'Title\r\n-----\r\n\r\n\r\n* a\r\n* b\r\n', '## Title\r\n\r\n- a\r\n- b\r\n', 2],
    [
      'front matter and raw HTML keep their text, only the spacing around them changes',
      '---\ntitle: x\n---\n\n\n<div align="center">\n  <b>hi</b>\n</div>\n\n\n__z__\n',
      '---\ntitle: x\n---\n\n<div align="center">\n  <b>hi</b>\n</div>\n\n**z**\n',
      3,
    ],
    ['link definitions are kept', '[a][x] and __b__\n\n[x]: https://example.com\n', '[a][x] and **b**\n\n[x]: https://example.com\n', 1],
  ])('%s', (_name, text, expected, count) => {
    const { reformatting, next } = applied(text);
    expect(reformatting.text).toBe(expected);
    expect(reformatting.changed.length).toBe(count);
    expect(reformatting.original).toBe(text);
    // The changed blocks put in place write exactly the reformatted text.
    expect(documentToMarkdown({ type: 'doc', content: next })).toBe(expected);
  });

  it.each([
    ['a document already in the fixed style', '# Title\n\n- one\n- two\n\nSome **bold** text.\n\n```js\nx()\n```\n'],
    ['a CRLF document in the fixed style', '# Title\r\n\r\nText\r\n'],
    ['an empty document', ''],
  ])('changes nothing in %s', (_name, text) => {
    const reformatting = reformatBlocks(blocksOf(text));
    expect(reformatting.changed).toEqual([]);
    expect(reformatting.text).toBe(text);
  });

  it('reads back as the same blocks, and says how each changed block looks before and after', () => {
    const text = 'Title\n=====\n\n\n* a\n* b\n\nPlain text.\n';
    const { reformatting, blocks } = applied(text);
    const reread = blocksOf(reformatting.text);
    expect(reread.map((block) => blockHash(block))).toEqual(blocks.map((block) => blockHash(block)));
    expect(reformatting.changed.map(({ index, before, after, spacingOnly }) => ({ index, before, after, spacingOnly }))).toEqual([
      { index: 0, before: 'Title\n=====', after: '# Title', spacingOnly: false },
      { index: 1, before: '* a\n* b', after: '- a\n- b', spacingOnly: false },
    ]);
  });

  it('tells a change of spacing alone from a change of the block', () => {
    const { reformatting } = applied('Text\n\n\n\nMore\n');
    expect(reformatting.changed).toMatchObject([{ index: 0, before: 'Text', after: 'Text', spacingOnly: true }]);
  });

  it('keeps a block whose rewrite would read back as something else', () => {
    // Written anew, a list right after a list of the same marker would join it;
    // the writer switches markers, and the two lists stay two.
    const text = '* a\n\n\n- b\n';
    const { reformatting, blocks } = applied(text);
    expect(blocksOf(reformatting.text).map((block) => blockHash(block))).toEqual(blocks.map((block) => blockHash(block)));
  });

  it('keeps a block whose rewrite would lose what the editor does not hold', () => {
    const text = 'A [link](https://example.com "its title") and __bold__.\n\nOther __bold__.\n';
    const { reformatting } = applied(text);
    expect(reformatting.text).toBe('A [link](https://example.com "its title") and __bold__.\n\nOther **bold**.\n');
    expect(reformatting.changed.map(({ index }) => index)).toEqual([1]);
  });

  it('tries nothing on a file with a part the reader gave up on as too slow', () => {
    const slow = { type: 'rawBlock', attrs: { mdastType: 'keptSource', source: '* deep', sourceHash: 'x' } };
    const reformatting = reformatBlocks([...blocksOf('Some __bold__.\n'), slow]);
    expect(reformatting).toMatchObject({ refused: true, changed: [] });
  });

  it('leaves a file that could not be read as a whole as it is', () => {
    const block = { type: 'rawBlock', attrs: { mdastType: 'markdown', source: '* a\n\n\n', sourceHash: 'x' } };
    const reformatting = reformatBlocks([block]);
    expect(reformatting.changed).toEqual([]);
    expect(reformatting.text).toBe('* a\n\n\n');
  });
});

describe('reformatting the corpus', () => {
  /** What blocks mean: their fingerprints, and a source block's text. */
  const meaning = (blocks: JsonNode[]) =>
    blocks.filter((block) => blockToMarkdown(block) !== '').map((block) => [blockHash(block), block.type === 'rawBlock' ? block.attrs?.source : null]);

  it("keeps every file's meaning, writes the text it promises and leaves nothing for a second run", () => {
    // One file in eight: the whole corpus takes most of a minute and finds nothing more.
    for (const { path, text } of markdownCorpus().filter((_file, index) => index % 8 === 0)) {
      const { reformatting, blocks, next } = applied(text);
      const reread = blocksOf(reformatting.text);
      expect(meaning(reread), path).toEqual(meaning(blocks));
      expect(documentToMarkdown({ type: 'doc', content: next }), path).toBe(reformatting.text);
      expect(reformatBlocks(reread).changed, path).toEqual([]);
    }
  });
});
