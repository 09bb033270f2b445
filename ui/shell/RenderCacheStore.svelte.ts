// The render cache's statistics, shared by the status bar and the settings
// dialog, and the one way to clear the cache from the page.
import { errorText } from '../host/failures';
import type { Notices } from './Notices.svelte';
import { formatBytes } from './statusText';

export interface CacheStats {
  entries: number;
  bytes: number;
}

export const CACHE_CHANGED_EVENT = 'render-cache-changed';

export interface RenderCacheHost {
  getCacheSize(): Promise<CacheStats>;
  /** Clears the cache; answers the statistics after clearing. */
  clearCache(): Promise<CacheStats>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

export class RenderCacheStore {
  /** The latest statistics; null while unknown. */
  stats = $state<CacheStats | null>(null);
  clearing = $state(false);

  #host: RenderCacheHost;
  #notices: Pick<Notices, 'info' | 'error'>;

  constructor(host: RenderCacheHost, notices: Pick<Notices, 'info' | 'error'>) {
    this.#host = host;
    this.#notices = notices;
  }

  get canClear(): boolean {
    return !this.clearing && this.stats !== null && this.stats.entries > 0;
  }

  /** Asks the host again; a failure makes the statistics unknown. */
  async refresh(): Promise<void> {
    this.stats = await this.#host.getCacheSize().then(copyStats, () => null);
  }

  /** Follows the host's announcements after every store and clear; answers the end of it. */
  start(): () => void {
    void this.refresh();
    let stop: (() => void) | null = null;
    let gone = false;
    this.#host
      .listen<CacheStats>(CACHE_CHANGED_EVENT, (stats) => (this.stats = copyStats(stats)))
      .then((unlisten) => (gone ? unlisten() : (stop = unlisten)))
      .catch(() => {});
    return () => {
      gone = true;
      stop?.();
    };
  }

  /** Clears the cache and tells what it freed; ignored while a clearing runs. */
  async clear(): Promise<void> {
    if (this.clearing) return;
    this.clearing = true;
    try {
      // The host answers what is left (nothing), so what was freed is what
      // the cache held just before.
      const before = await this.#host.getCacheSize().then(copyStats, () => this.stats);
      const after = await this.#host.clearCache();
      this.stats = await this.#host.getCacheSize().then(copyStats, () => null);
      const entries = Math.max(0, (before?.entries ?? 0) - after.entries);
      const bytes = Math.max(0, (before?.bytes ?? 0) - after.bytes);
      this.#notices.info(`已清空渲染缓存（${entries} 项，释放 ${formatBytes(bytes)}）`);
    } catch (error) {
      this.#notices.error(`清空缓存失败：${errorText(error)}`);
    } finally {
      this.clearing = false;
    }
  }
}

function copyStats(stats: CacheStats): CacheStats {
  return { entries: stats.entries, bytes: stats.bytes };
}
