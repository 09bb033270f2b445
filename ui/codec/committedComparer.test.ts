import { describe, expect, it } from 'vitest';
import { CommittedComparer } from './committedComparer';

describe('CommittedComparer (in the page, where no worker can start)', () => {
  it('answers the newest comparison; one it replaced is answered null', async () => {
    const comparer = new CommittedComparer();
    const older = comparer.compare(['a', 'b'], 'a\n\nc\n');
    const newer = comparer.compare(['a', 'c', 'd'], 'a\n\nc\n');
    expect(await older).toBeNull();
    expect(await newer).toEqual([{ index: 2, kind: 'added', committed: '' }]);
  });
});
