import { describe, expect, it } from 'vitest';
import { CloseGuard } from './CloseGuard.svelte';

function dirtySession(saveResults: boolean[]) {
  const session = {
    dirty: true,
    saves: 0,
    async save() {
      session.saves++;
      const ok = saveResults.shift() ?? false;
      if (ok) session.dirty = false;
      return ok;
    },
  };
  return session;
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('CloseGuard', () => {
  it('closes at once when nothing is unsaved', async () => {
    const guard = new CloseGuard({ dirty: false, save: async () => true });
    expect(await guard.confirmClose()).toBe(true);
    expect(guard.open).toBe(false);
  });

  it.each([
    ['cancel', false],
    ['discard', true],
  ] as const)('answers %s with %s and closes the dialog', async (choice, expected) => {
    const guard = new CloseGuard(dirtySession([]));
    const closing = guard.confirmClose();
    await tick();
    expect(guard.open).toBe(true);
    guard.choose(choice);
    expect(await closing).toBe(expected);
    expect(guard.open).toBe(false);
  });

  it('asks again after a cancelled save, closes after a good one', async () => {
    const session = dirtySession([false, true]);
    const guard = new CloseGuard(session);
    const closing = guard.confirmClose();
    await tick();
    guard.choose('save');
    await tick();
    expect(guard.open).toBe(true);
    guard.choose('save');
    expect(await closing).toBe(true);
    expect(session.saves).toBe(2);
    expect(guard.open).toBe(false);
  });

  it('refuses a second close request while asking', async () => {
    const guard = new CloseGuard(dirtySession([]));
    const first = guard.confirmClose();
    await tick();
    expect(await guard.confirmClose()).toBe(false);
    expect(guard.open).toBe(true);
    guard.choose('discard');
    expect(await first).toBe(true);
  });

  it('asks before another file replaces the document, naming it, and leaves the journal to the replacement', async () => {
    let discarded = 0;
    const guard = new CloseGuard(dirtySession([]), async () => void discarded++);
    const replacing = guard.confirmReplace({ kind: 'open', path: '/notes/b.md' });
    await tick();
    expect(guard.open).toBe(true);
    expect(guard.leaving).toEqual({ kind: 'open', path: '/notes/b.md' });
    guard.choose('discard');
    expect(await replacing).toBe(true);
    expect(discarded).toBe(0);
  });
});
