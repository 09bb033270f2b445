import { describe, expect, it } from 'vitest';
import { changedHunks, lineDiff, type DiffLine } from './lineDiff';

/** Compact notation: "  same", "- removed", "+ added". */
const show = (lines: DiffLine[]) => lines.map((l) => `${{ same: ' ', removed: '-', added: '+' }[l.kind]} ${l.text}`);

describe('lineDiff', () => {
  const cases: [string, string, string, string[]][] = [
    ['equal texts', 'a\nb\n', 'a\nb\n', ['  a', '  b']],
    ['a line typed at the end', 'a\n', 'a\nb\n', ['  a', '+ b']],
    ['a line changed in the middle', 'a\nb\nc\n', 'a\nB\nc\n', ['  a', '- b', '+ B', '  c']],
    ['everything new', '', '# 标题\n', ['+ # 标题']],
    ['line endings do not count', 'a\r\nb\r\n', 'a\nb\n', ['  a', '  b']],
    ['moved lines keep the longest common run', 'x\na\nb\nc\n', 'a\nb\nx\nc\n', ['- x', '  a', '  b', '+ x', '  c']],
  ];
  it.each(cases)('%s', (_name, before, after, expected) => {
    expect(show(lineDiff(before, after))).toEqual(expected);
  });

  it('shows a middle too large to align as one removed and one added block', () => {
    const before = Array.from({ length: 3000 }, (_, i) => `old ${i}`).join('\n');
    const after = Array.from({ length: 3000 }, (_, i) => `new ${i}`).join('\n');
    const lines = lineDiff(`head\n${before}\ntail\n`, `head\n${after}\ntail\n`);
    expect(lines[0]).toEqual({ kind: 'same', text: 'head' });
    expect(lines[1]).toEqual({ kind: 'removed', text: 'old 0' });
    expect(lines[3001]).toEqual({ kind: 'added', text: 'new 0' });
    expect(lines.at(-1)).toEqual({ kind: 'same', text: 'tail' });
  });
});

describe('changedHunks', () => {
  it('keeps changes with their context and marks each gap once', () => {
    const before = ['1', '2', '3', '4', '5', '6', '7', '8', '9'].join('\n');
    const after = ['1', 'two', '3', '4', '5', '6', '7', '8', 'nine'].join('\n');
    expect(show(changedHunks(lineDiff(before, after), 1))).toEqual(['  1', '- 2', '+ two', '  3', '  …', '  8', '- 9', '+ nine']);
  });
});
