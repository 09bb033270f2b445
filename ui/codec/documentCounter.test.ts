import { describe, expect, it } from 'vitest';
import { DocumentCounter } from './documentCounter';
import { documentStats } from './read/documentStats';

describe('DocumentCounter (in the page, where no worker can start)', () => {
  it('answers every waiting count with the counts of the newest text', async () => {
    const counter = new DocumentCounter();
    const first = counter.count('one two\n');
    const second = counter.count('# Title\n\nthree four five\n');
    const newest = documentStats('# Title\n\nthree four five\n');
    expect(await first).toEqual(newest);
    expect(await second).toEqual(newest);
    expect(await counter.count('')).toEqual({ words: 0, characters: 0, blocks: 0 });
  });
});
