import { describe, expect, it } from 'vitest';
import type { BlockChange } from '../codec/compare/blockChanges';
import { CommittedComparer } from '../codec/committedComparer';
import type { WrittenBlocks } from '../editor/markdownPieces';
import type { HeadText } from '../host/commands';
import { ChangeMarkStore } from './ChangeMarkStore.svelte';

function world(head: HeadText | Error, texts: string[] | null = ['# A', 'b2']) {
  const shown: string[][] = [];
  const document = { path: '/repo/a.md' as string | null, lastSavedAt: 1 };
  const git = { repoPath: '/repo' as string | null, available: true, status: null };
  const editor = {
    version: 0,
    writtenBlocks: (): WrittenBlocks | null => (texts ? { nodes: [], texts } : null),
    showChangeMarks: (_blocks: WrittenBlocks, changes: readonly BlockChange[]) =>
      void shown.push(changes.map(({ index, kind, committed }) => `${index} ${kind} ${committed}`)),
  };
  const headText = async () => {
    if (head instanceof Error) throw head;
    return head;
  };
  const store = new ChangeMarkStore({ editor, comparer: new CommittedComparer(), headText, document, git });
  return { store, shown, document, git };
}

describe('ChangeMarkStore', () => {
  it('marks the blocks that differ from the committed text, its byte-order mark aside', async () => {
    const { store, shown } = world({ tracked: true, text: '\uFEFF# A\n\nb\n' });
    await store.update();
    expect(shown).toEqual([['1 changed b']]);
    expect(store.count).toBe(1);
  });

  it.each([
    ['a file never committed', { tracked: false, text: '' }],
    ['a committed text that cannot be read', new Error('GIT_FAILED|bad object')],
  ])('clears the marks for %s', async (_name, head) => {
    const { store, shown } = world(head);
    store.count = 2;
    await store.update();
    expect(shown).toEqual([[]]);
    expect(store.count).toBe(0);
  });

  it('waits while the document is still being read, and forgets marks outside a repository', async () => {
    const reading = world({ tracked: true, text: '# A\n' }, null);
    await reading.store.update();
    expect(reading.store.waitingForRead).toBe(true);
    expect(reading.shown).toEqual([]);

    const { store, shown, git } = world({ tracked: true, text: '# A\n' });
    await store.update();
    git.available = false;
    await store.update();
    expect(shown).toEqual([['1 added '], []]);
  });
});
