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

  it('keeps a notice with an action until it is pressed, and runs it once', async () => {
    const w = makeWorld();
    const run = vi.fn();
    w.notices.offer('「cat.png」已不再被任何文档引用，移到回收站？', { label: '移到回收站', run });
    await vi.advanceTimersByTimeAsync(60000);
    expect(w.notices.current?.action?.label).toBe('移到回收站');
    w.notices.runAction();
    w.notices.runAction();
    expect(run).toHaveBeenCalledTimes(1);
    expect(w.notices.current).toBeNull();
  });
});
