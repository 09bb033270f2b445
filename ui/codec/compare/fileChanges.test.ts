import { describe, expect, it } from 'vitest';
import { blockTexts, fileChanges } from './fileChanges';

const COMMITTED = ['# Notes', 'First paragraph.', '| a | b |\n| - | - |\n| 1 | 2 |', '* one\n* two', '```js\nlet x = 1;\n```', 'Last.'].join('\n\n') + '\n';

describe('fileChanges', () => {
  it('reads the blocks as the editor does', () => {
    expect(blockTexts(COMMITTED)).toEqual(['# Notes', 'First paragraph.', '| a | b |\n| - | - |\n| 1 | 2 |', '* one\n* two', '```js\nlet x = 1;\n```', 'Last.']);
    expect(blockTexts(' \n')).toEqual([]);
  });

  it('finds only the blocks that differ; neighbouring changes stand for the committed run they replace', () => {
    const edited = COMMITTED.replace('First paragraph.', 'First paragraph, edited.').replace('| 1 | 2 |', '| 1 | 3 |');
    const run = 'First paragraph.\n\n| a | b |\n| - | - |\n| 1 | 2 |';
    expect(fileChanges(edited, COMMITTED).map(({ index, kind, committed }) => [index, kind, committed])).toEqual([
      [1, 'changed', run],
      [2, 'changed', run],
    ]);
    const apart = COMMITTED.replace('First paragraph.', 'First, edited.').replace('Last.', 'Last, edited.');
    expect(fileChanges(apart, COMMITTED).map(({ index, committed }) => [index, committed])).toEqual([
      [1, 'First paragraph.'],
      [5, 'Last.'],
    ]);
  });

  it('line endings count: a block written with other line endings differs', () => {
    expect(fileChanges(COMMITTED, COMMITTED)).toEqual([]);
    expect(fileChanges(COMMITTED.replace('* one\n* two', '* one\r\n* two'), COMMITTED).map((change) => change.index)).toEqual([3]);
  });

  it('a new block and a file never committed', () => {
    const added = COMMITTED.replace('Last.', 'Inserted.\n\nLast.');
    expect(fileChanges(added, COMMITTED)).toEqual([{ index: 5, kind: 'added', committed: '' }]);
    expect(fileChanges('a\n\nb\n', null).map((change) => change.kind)).toEqual(['added', 'added']);
  });
});
