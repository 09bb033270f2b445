import { describe, expect, it, vi } from 'vitest';
import { makeWorld, useWorldClock } from './testing/pageWorld';

useWorldClock();

describe('Notices', () => {
  it('expires info notices after 6 s and keeps errors', async () => {
    const w = makeWorld();
    w.notices.show('info', 'hello');
    await vi.advanceTimersByTimeAsync(5999);
    expect(w.notices.current?.text).toBe('hello');
    await vi.advanceTimersByTimeAsync(1);
    expect(w.notices.current).toBeNull();
    w.notices.show('error', 'bad');
    await vi.advanceTimersByTimeAsync(60000);
    expect(w.notices.current?.text).toBe('bad');
    w.notices.show('info', 'next');
    expect(w.notices.current?.text).toBe('next');
  });
});
