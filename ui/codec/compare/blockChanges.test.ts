import { describe, expect, it } from 'vitest';
import { blockChanges, MAX_EDITS } from './blockChanges';

const marks = (current: string[], committed: string[]) =>
  blockChanges(current, committed).map(({ index, kind, committed: text }) => `${index} ${kind} ${JSON.stringify(text)}`);

describe('blockChanges', () => {
  it.each([
    ['nothing changed', ['# A', 'b', 'c'], ['# A', 'b', 'c'], []],
    ['one block edited', ['# A', 'b2', 'c'], ['# A', 'b', 'c'], ['1 changed "b"']],
    ['a block added in the middle', ['# A', 'new', 'b'], ['# A', 'b'], ['1 added ""']],
    ['a block added at the end', ['a', 'b'], ['a'], ['1 added ""']],
    ['a block removed marks the block after it', ['a', 'c'], ['a', 'b', 'c'], ['1 removed "b"']],
    ['blocks removed at the end are marked past the last block', ['a'], ['a', 'b', 'c'], ['1 removed "b\\n\\nc"']],
    ['everything removed', [], ['a'], ['0 removed "a"']],
    ['two blocks replaced by one', ['a', 'x', 'd'], ['a', 'b', 'c', 'd'], ['1 changed "b\\n\\nc"']],
    ['a new file: every block added', ['a', 'b'], [], ['0 added ""', '1 added ""']],
    ['a moved block: added where it went, removed where it was', ['b', 'a', 'c'], ['a', 'b', 'c'], ['0 added ""', '2 removed "b"']],
    ['edits far apart are marked apart', ['a', 'B', 'c', 'd', 'E', 'f'], ['a', 'b', 'c', 'd', 'e', 'f'], ['1 changed "b"', '4 changed "e"']],
    ['a repeated block matches its own place', ['x', 'x', 'y'], ['x', 'y'], ['1 added ""']],
  ])('%s', (_name, current, committed, expected) => expect(marks(current, committed)).toEqual(expected));

  it('aligns a long document with a few edits far apart, marking only those', () => {
    const committed = Array.from({ length: 20_000 }, (_, i) => `block ${i}`);
    const current = [...committed];
    current[3] = 'edited 3';
    current.splice(10_000, 1);
    current.splice(19_000, 0, 'inserted');
    expect(marks(current, committed)).toEqual(['3 changed "block 3"', '10000 removed "block 10000"', '19000 added ""']);
  });

  it('marks a middle that differs too much to align as one changed run, and keeps the matching ends unmarked', () => {
    const size = MAX_EDITS / 2 + 1;
    const current = ['top', ...Array.from({ length: size }, (_, i) => `new ${i}`), 'bottom'];
    const committed = ['top', ...Array.from({ length: size }, (_, i) => `old ${i}`), 'bottom'];
    const changes = blockChanges(current, committed);
    expect(changes).toHaveLength(size);
    expect(changes[0]).toMatchObject({ index: 1, kind: 'changed' });
    expect(changes.at(-1)!.index).toBe(size);
  });
});
