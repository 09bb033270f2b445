import { describe, expect, it } from 'vitest';
import { blockChanges, MAX_ALIGNED_CELLS } from './blockChanges';

const marks = (current: string[], committed: string[]) =>
  blockChanges(current, committed).map(({ index, kind, committed: text }) => `${index} ${kind} ${JSON.stringify(text)}`);

describe('blockChanges', () => {
  it.each([
    ['nothing changed', ['# A', 'b', 'c'], ['# A', 'b', 'c'], []],
    ['one block edited', ['# A', 'b2', 'c'], ['# A', 'b', 'c'], ['1 changed "b"']],
    ['a block added in the middle', ['# A', 'new', 'b'], ['# A', 'b'], ['1 added ""']],
    ['a block added at the end', ['a', 'b'], ['a'], ['1 added ""']],
    ['a block removed marks nothing', ['a', 'c'], ['a', 'b', 'c'], []],
    ['two blocks replaced by one', ['a', 'x', 'd'], ['a', 'b', 'c', 'd'], ['1 changed "b\\n\\nc"']],
    ['a new file: every block added', ['a', 'b'], [], ['0 added ""', '1 added ""']],
    ['a moved block is found once', ['b', 'a', 'c'], ['a', 'b', 'c'], ['0 added ""']],
    ['edits far apart are marked apart', ['a', 'B', 'c', 'd', 'E', 'f'], ['a', 'b', 'c', 'd', 'e', 'f'], ['1 changed "b"', '4 changed "e"']],
    ['a repeated block matches its own place', ['x', 'x', 'y'], ['x', 'y'], ['1 added ""']],
  ])('%s', (_name, current, committed, expected) => expect(marks(current, committed)).toEqual(expected));

  it('marks a middle too large to align as one changed run, and keeps the matching ends unmarked', () => {
    const size = Math.ceil(Math.sqrt(MAX_ALIGNED_CELLS)) + 2;
    const current = ['top', ...Array.from({ length: size }, (_, i) => `new ${i}`), 'bottom'];
    const committed = ['top', ...Array.from({ length: size }, (_, i) => `old ${i}`), 'bottom'];
    const changes = blockChanges(current, committed);
    expect(changes).toHaveLength(size);
    expect(changes[0]).toMatchObject({ index: 1, kind: 'changed' });
    expect(changes.at(-1)!.index).toBe(size);
  });
});
