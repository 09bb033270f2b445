// The one holder and writer of the settings record. Every other part of the
// page reads `value` and changes it only through `update` or `reset`.
import { getAppDirs, readFile, writeFile } from '../host/commands';
import { isDesktop } from '../host/transport';
import { joinPath } from './paths';
import { defaultSettings, serializeSettings, type Settings, type SettingsPatch } from './settingsRecord';
import { deepMerge, repairSettings } from './settingsRepair';

export const SETTINGS_STORAGE_KEY = 'quirevale.settings.v1';
export const SETTINGS_FILE_NAME = 'settings.json';
const DARK_QUERY = '(prefers-color-scheme: dark)';

export const MESSAGES = {
  unreadable: 'settings.json 不存在或不可读，使用默认设置',
  readFailed: '读取设置失败，改用默认设置',
  noConfigDir: '获取应用配置目录失败',
  writeFailed: '写入设置失败',
} as const;

/** What the store needs from its surroundings; tests hand in their own. */
export interface SettingsEnvironment {
  /** True with the host, false in preview mode (local storage). */
  isDesktop(): boolean;
  readFile(path: string): Promise<string>;
  writeFile(path: string, content: string): Promise<void>;
  getAppDirs(): Promise<{ configDir: string }>;
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  matchMedia: ((query: string) => MediaQueryList) | null;
  root: HTMLElement | null;
  console: Pick<Console, 'warn' | 'error'>;
}

export class SettingsStore {
  /** The current record; defaults until the first load has finished. */
  value = $state.raw<Settings>(defaultSettings());
  loaded = $state(false);

  #env: SettingsEnvironment;
  #loading: Promise<void> | null = null;
  #filePath: string | null = null;
  #filePathResolved = false;
  #mediaQuery: MediaQueryList | null = null;
  #mediaListener: (() => void) | null = null;
  #listenerAttached = false;
  // Writes run one at a time; a write that has not started yet serialises
  // the record when it starts, so the last write always stores the newest record.
  #writeChain: Promise<void> = Promise.resolve();
  #queuedWrite: Promise<void> | null = null;

  constructor(env: SettingsEnvironment) {
    this.#env = env;
  }

  /** Loads once; concurrent callers share one load. */
  load(): Promise<void> {
    if (this.loaded) return Promise.resolve();
    this.#loading ??= this.#load();
    return this.#loading;
  }

  /** Applies `patch` (repaired) at once, then resolves when the write has finished or failed. */
  update(patch: SettingsPatch): Promise<void> {
    this.value = repairSettings(deepMerge(this.value, patch));
    this.applyTheme();
    return this.#persist();
  }

  reset(): Promise<void> {
    this.value = defaultSettings();
    this.applyTheme();
    return this.#persist();
  }

  /** Sets the root's `data-theme` and follows the system while the theme is "system". */
  applyTheme(): void {
    const { root } = this.#env;
    const theme = this.value.theme;
    const query = this.#darkQuery();
    if (root) {
      const dark = theme === 'dark' || (theme === 'system' && !!query?.matches);
      root.setAttribute('data-theme', dark ? 'dark' : 'light');
    }
    if (!query) return;
    if (theme === 'system' && !this.#listenerAttached) {
      this.#mediaListener ??= () => {
        if (this.value.theme === 'system') this.#env.root?.setAttribute('data-theme', query.matches ? 'dark' : 'light');
      };
      query.addEventListener('change', this.#mediaListener);
      this.#listenerAttached = true;
    } else if (theme !== 'system' && this.#listenerAttached && this.#mediaListener) {
      query.removeEventListener('change', this.#mediaListener);
      this.#listenerAttached = false;
    }
  }

  #darkQuery(): MediaQueryList | null {
    if (!this.#mediaQuery && this.#env.matchMedia) this.#mediaQuery = this.#env.matchMedia(DARK_QUERY);
    return this.#mediaQuery;
  }

  async #load(): Promise<void> {
    try {
      const text = await this.#readRaw();
      if (text !== null && text !== '') {
        const parsed: unknown = JSON.parse(text);
        if (parsed === null) throw new Error('settings.json 的内容为 null');
        this.value = repairSettings(deepMerge(defaultSettings(), parsed));
      }
    } catch (error) {
      this.#env.console.warn(MESSAGES.readFailed, error);
      this.value = defaultSettings();
    } finally {
      this.loaded = true;
      this.#loading = null;
      this.applyTheme();
    }
  }

  async #readRaw(): Promise<string | null> {
    const env = this.#env;
    if (!env.isDesktop()) return env.storage?.getItem(SETTINGS_STORAGE_KEY) ?? null;
    const path = await this.#resolveFilePath();
    if (path === null) return null;
    try {
      return await env.readFile(path);
    } catch {
      env.console.warn(MESSAGES.unreadable);
      return null;
    }
  }

  async #resolveFilePath(): Promise<string | null> {
    if (this.#filePathResolved) return this.#filePath;
    try {
      const dirs = await this.#env.getAppDirs();
      this.#filePath = joinPath(dirs.configDir, SETTINGS_FILE_NAME);
    } catch (error) {
      this.#env.console.warn(MESSAGES.noConfigDir, error);
      this.#filePath = null;
    }
    this.#filePathResolved = true;
    return this.#filePath;
  }

  #persist(): Promise<void> {
    if (this.#queuedWrite) return this.#queuedWrite;
    const write = this.#writeChain.then(() => {
      this.#queuedWrite = null;
      return this.#writeNow();
    });
    this.#queuedWrite = write;
    this.#writeChain = write;
    return write;
  }

  async #writeNow(): Promise<void> {
    const env = this.#env;
    const text = serializeSettings(this.value);
    try {
      if (!env.isDesktop()) {
        env.storage?.setItem(SETTINGS_STORAGE_KEY, text);
        return;
      }
      const path = await this.#resolveFilePath();
      if (path === null) return;
      await env.writeFile(path, text);
    } catch (error) {
      env.console.error(MESSAGES.writeFailed, error);
    }
  }
}

function pageStorage(): SettingsEnvironment['storage'] {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    // Some embedders refuse storage access outright; the record then lives for this run only.
    return null;
  }
}

/** The page's real surroundings: the host's commands, local storage, the colour-scheme query. */
export function pageSettingsEnvironment(): SettingsEnvironment {
  return {
    isDesktop,
    readFile,
    writeFile: async (path, content) => {
      await writeFile(path, content);
    },
    getAppDirs,
    storage: pageStorage(),
    matchMedia: typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? (query) => window.matchMedia(query) : null,
    root: typeof document === 'undefined' ? null : document.documentElement,
    console,
  };
}

/** The page's one settings store. */
export const settingsStore = new SettingsStore(pageSettingsEnvironment());
