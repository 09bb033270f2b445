import { describe, expect, it } from 'vitest';
import type { HeadingEntry } from '../editor/outline/headingList';
import { headingKeys, outlineRows, rowOfHeading } from './outlineRows';

/** Headings written as "2 Text". */
const headings = (...lines: string[]): HeadingEntry[] =>
  lines.map((line) => ({ level: Number(line[0]), text: line.slice(2) }));

/** Rows drawn as their indentation, text and a mark: + collapsed, - expanded with children. */
const drawn = (entries: HeadingEntry[], collapsed: string[] = []) =>
  outlineRows(entries, new Set(collapsed)).map((row) => `${'  '.repeat(row.depth)}${row.text}${row.collapsed ? ' +' : row.hasChildren ? ' -' : ''}`);

describe('the outline tree', () => {
  const cases: [string, HeadingEntry[], string[], string[]][] = [
    ['no headings', [], [], []],
    ['flat headings of one level', headings('2 a', '2 b'), [], ['a', 'b']],
    ['a skipped level is one step deeper', headings('1 a', '3 b', '2 c', '6 d', '1 e'), [], ['a -', '  b', '  c -', '    d', 'e']],
    ['a document starting deep', headings('3 a', '1 b', '2 c'), [], ['a', 'b -', '  c']],
    ['collapsing hides everything deeper up to the next of its level', headings('1 a', '2 b', '3 c', '2 d', '1 e', '2 f'), ['1\u0000a\u00000'], ['a +', 'e -', '  f']],
    ['collapsing a nested heading', headings('1 a', '2 b', '3 c', '2 d'), ['2\u0000b\u00000'], ['a -', '  b +', '  d']],
    ['a heading without children cannot be collapsed', headings('1 a', '1 b'), ['1\u0000a\u00000'], ['a', 'b']],
  ];
  it.each(cases)('%s', (_name, entries, collapsed, expected) => expect(drawn(entries, collapsed)).toEqual(expected));

  it('keys a heading by level, text and repetition, so a collapse survives headings added before it', () => {
    const before = headings('1 a', '2 x', '1 a', '2 y');
    expect(headingKeys(before)).toEqual(['1\u0000a\u00000', '2\u0000x\u00000', '1\u0000a\u00001', '2\u0000y\u00000']);
    const collapsed = [headingKeys(before)[2]];
    const after = headings('1 new', '1 a', '2 x', '1 a', '2 y');
    expect(drawn(after, collapsed)).toEqual(['new', 'a -', '  x', 'a +']);
  });

  it.each([
    ['no row with the cursor before every heading', -1, -1],
    ['the first heading', 0, 0],
    ['a visible heading', 3, 2],
    ['a heading hidden under a collapsed one', 2, 1],
  ])('marks %s', (_name, current, row) => {
    const rows = outlineRows(headings('1 a', '2 b', '3 c', '2 d'), new Set(['2\u0000b\u00000']));
    expect(rowOfHeading(rows, current)).toBe(row);
  });
});
