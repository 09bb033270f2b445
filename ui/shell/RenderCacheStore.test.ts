import { describe, expect, it } from 'vitest';
import { Notices } from './Notices.svelte';
import { RenderCacheStore, type CacheStats, type RenderCacheHost } from './RenderCacheStore.svelte';

/** A cache of `entries` files on a host that announces every change, as the real one does. */
function fakeCache(start: CacheStats, failClear: string | null = null) {
  let stats = { ...start };
  const listeners = new Set<(payload: CacheStats) => void>();
  const host: RenderCacheHost = {
    getCacheSize: async () => ({ ...stats }),
    clearCache: async () => {
      if (failClear) throw failClear;
      stats = { entries: 0, bytes: 0 };
      for (const listener of listeners) listener({ ...stats });
      return { ...stats };
    },
    listen: async <T,>(_event: string, handler: (payload: T) => void) => {
      const listener = handler as unknown as (payload: CacheStats) => void;
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return {
    host,
    listeners,
    store(next: CacheStats) {
      stats = { ...next };
      for (const listener of listeners) listener({ ...stats });
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('RenderCacheStore', () => {
  it('clearing tells what was freed, not what is left, and the count drops to zero', async () => {
    const cache = fakeCache({ entries: 3, bytes: 1536 });
    const notices = new Notices();
    const store = new RenderCacheStore(cache.host, notices);
    await store.refresh();
    expect(store.canClear).toBe(true);
    await store.clear();
    expect(notices.current).toMatchObject({ kind: 'info', text: '已清空渲染缓存（3 项，释放 1.5 KB）' });
    expect(store.stats).toEqual({ entries: 0, bytes: 0 });
    expect(store.canClear).toBe(false);
    notices.stop();
  });

  it('a failed clearing says so and can be tried again', async () => {
    const cache = fakeCache({ entries: 1, bytes: 10 }, '无法清空渲染缓存: 权限不够');
    const notices = new Notices();
    const store = new RenderCacheStore(cache.host, notices);
    await store.refresh();
    await store.clear();
    expect(notices.current).toMatchObject({ kind: 'error', text: '清空缓存失败：无法清空渲染缓存: 权限不够' });
    expect(store.clearing).toBe(false);
    expect(store.canClear).toBe(true);
  });

  it('follows the host\'s announcements until stopped; unknown statistics cannot be cleared', async () => {
    const cache = fakeCache({ entries: 0, bytes: 0 });
    const store = new RenderCacheStore(
      { ...cache.host, getCacheSize: () => Promise.reject('no host') },
      new Notices(),
    );
    const stop = store.start();
    await settle();
    expect(store.stats).toBeNull();
    expect(store.canClear).toBe(false);
    cache.store({ entries: 2, bytes: 2048 });
    expect(store.stats).toEqual({ entries: 2, bytes: 2048 });
    stop();
    expect(cache.listeners.size).toBe(0);
  });
});
