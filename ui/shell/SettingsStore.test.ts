// @vitest-environment jsdom
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MESSAGES, SETTINGS_STORAGE_KEY, SettingsStore, type SettingsEnvironment } from './SettingsStore.svelte';
import { defaultSettings, serializeSettings, type Settings } from './settingsRecord';

/** A colour-scheme query whose answer the test flips. */
function fakeDarkQuery(matches: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  return {
    query: query as unknown as MediaQueryList,
    listeners,
    flip(next: boolean) {
      query.matches = next;
      for (const listener of listeners) listener();
    },
  };
}

let configDir: string;
let logged: string[];
let dark: ReturnType<typeof fakeDarkQuery>;

function desktopEnv(overrides: Partial<SettingsEnvironment> = {}): SettingsEnvironment {
  return {
    isDesktop: () => true,
    readFile: (path) => readFile(path, 'utf8'),
    writeFile: (path, content) => writeFile(path, content, 'utf8'),
    getAppDirs: async () => ({ configDir }),
    storage: null,
    matchMedia: () => dark.query,
    root: document.documentElement,
    console: {
      warn: (message: unknown) => logged.push(String(message)),
      error: (message: unknown) => logged.push(String(message)),
    },
    ...overrides,
  };
}

const settingsFile = () => join(configDir, 'settings.json');
const storedRecord = () => JSON.parse(readFileSync(settingsFile(), 'utf8')) as Settings;

async function loadFrom(text: string | null): Promise<SettingsStore> {
  if (text !== null) writeFileSync(settingsFile(), text);
  const store = new SettingsStore(desktopEnv());
  await store.load();
  return store;
}

function withDefaults(change: (record: Settings) => void): Settings {
  const record = defaultSettings();
  change(record);
  return record;
}

beforeEach(() => {
  configDir = mkdtempSync(join(tmpdir(), 'qv-settings-'));
  logged = [];
  dark = fakeDarkQuery(false);
  document.documentElement.setAttribute('data-theme', 'light');
});

afterEach(() => rmSync(configDir, { recursive: true, force: true }));

describe('loading repairs whatever the file holds', () => {
  const cases: Array<[string, unknown, (record: Settings) => void]> = [
    ['only a theme', { theme: 'dark' }, (r) => (r.theme = 'dark')],
    ['theme in the wrong case', { theme: 'Dark' }, () => {}],
    ['an interval below the range', { autosave: { intervalMs: 500 } }, (r) => (r.autosave.intervalMs = 1000)],
    ['an interval above the range', { autosave: { intervalMs: 1e7 } }, (r) => (r.autosave.intervalMs = 600000)],
    ['a fractional interval', { autosave: { intervalMs: 1500.4 } }, (r) => (r.autosave.intervalMs = 1500)],
    ['a fractional font size', { editor: { fontSize: 10.6 } }, (r) => (r.editor.fontSize = 11)],
    ['a font size stored as text', { editor: { fontSize: '16' } }, () => {}],
    ['a font size above the range', { editor: { fontSize: 30 } }, (r) => (r.editor.fontSize = 28)],
    ['recent files with non-strings', { recentFiles: [3, '/a.md', null] }, (r) => (r.recentFiles = ['/a.md'])],
    ['recent files stored as a string', { recentFiles: '/a.md' }, () => {}],
    ['an empty last directory', { lastDirectory: '' }, () => {}],
    ['an empty asset folder', { imageAssetDir: '' }, (r) => (r.imageAssetDir = '')],
    ['the trash offer off', { offerTrashUnusedPictures: false }, (r) => (r.offerTrashUnusedPictures = false)],
    ['the trash offer stored as text', { offerTrashUnusedPictures: 'no' }, () => {}],
    ['a group stored as a boolean', { autosave: true }, () => {}],
    ['an unknown key', { future: { a: 1 } }, () => {}],
    ['structures with non-strings, names unchecked', { deleteIntent: { structures: ['x', 1] } }, (r) => (r.deleteIntent.structures = ['x'])],
    ['an unknown mermaid theme', { render: { mermaidTheme: 'pink', debounceMs: -5, timeoutMs: 500 } }, (r) => {
      r.render.debounceMs = 0;
      r.render.timeoutMs = 1000;
    }],
    ['a non-finite number', { deleteIntent: { rememberWindowMs: null } }, () => {}],
    ['remembering the last answer, as chosen before it was off by default', { deleteIntent: { rememberLastChoice: true } }, (r) => (r.deleteIntent.rememberLastChoice = true)],
    ['a collapsed sidebar of a dragged width', { sidebar: { visible: false, width: 300.4 } }, (r) => {
      r.sidebar.visible = false;
      r.sidebar.width = 300;
    }],
    ['a sidebar narrower than the range', { sidebar: { width: 20 } }, (r) => (r.sidebar.width = 180)],
    ['a sidebar wider than the range', { sidebar: { width: 5000 } }, (r) => (r.sidebar.width = 560)],
    ['a sidebar stored as text', { sidebar: { visible: 'no', width: '300' } }, () => {}],
    ['the outline tab chosen', { sidebar: { tab: 'outline' } }, (r) => (r.sidebar.tab = 'outline')],
    ['an unknown sidebar tab', { sidebar: { tab: 'git' } }, () => {}],
    ['a sidebar tab in the wrong case', { sidebar: { tab: 'Outline' } }, () => {}],
    ['spell checking turned off, with languages', { spellcheck: { enabled: false, languages: ['en_US', 'de_DE'] } }, (r) => {
      r.spellcheck.enabled = false;
      r.spellcheck.languages = ['en_US', 'de_DE'];
    }],
    [
      'spelling languages that are not codes, repeated or too many',
      { spellcheck: { languages: ['en_US', 'en_US', '../x', 'en US', 7, 'de', 'fr_FR', 'pt-BR', 'it_IT'] } },
      (r) => (r.spellcheck.languages = ['en_US', 'de', 'fr_FR', 'pt-BR']),
    ],
    ['spell checking stored as text', { spellcheck: { enabled: 'yes', languages: 'en_US' } }, () => {}],
    [
      'relative paths among the recent files and the last folder',
      { recentFiles: ['notes.md', '/w/notes.md', './a.md', 'C:\\w\\b.md', '~/c.md'], lastDirectory: 'w' },
      (r) => (r.recentFiles = ['/w/notes.md', 'C:\\w\\b.md']),
    ],
    [
      'a last session with its position',
      { session: { restore: false, folder: '/w', document: '/w/a.md', view: { block: 12, offset: 30.4, cursorBlock: 13, cursorOffset: 4 } } },
      (r) => (r.session = { restore: false, folder: '/w', document: '/w/a.md', view: { block: 12, offset: 30, cursorBlock: 13, cursorOffset: 4 } }),
    ],
    [
      'a last session with relative paths and a broken position',
      { session: { restore: 'yes', folder: 'w', document: 'w/a.md', view: { block: -3, offset: 'x' } } },
      (r) => (r.session.view = { block: 0, offset: 0, cursorBlock: 0, cursorOffset: 0 }),
    ],
  ];

  it.each(cases)('%s', async (_name, stored, change) => {
    const store = await loadFrom(JSON.stringify(stored));
    expect(store.value).toEqual(withDefaults(change));
    expect(logged).toEqual([]);
  });

  it('an empty file yields the defaults and logs nothing', async () => {
    const store = await loadFrom('');
    expect(store.value).toEqual(defaultSettings());
    expect(store.loaded).toBe(true);
    expect(logged).toEqual([]);
  });

  it('a missing file yields the defaults with a warning and is not created', async () => {
    const store = await loadFrom(null);
    expect(store.value).toEqual(defaultSettings());
    expect(logged).toEqual([MESSAGES.unreadable]);
    expect(() => readFileSync(settingsFile())).toThrow();
  });

  it.each([['malformed JSON', '{"theme": '], ['null', 'null']])('%s yields the defaults and stays on disk', async (_n, text) => {
    const store = await loadFrom(text);
    expect(store.value).toEqual(defaultSettings());
    expect(logged).toEqual([MESSAGES.readFailed]);
    expect(readFileSync(settingsFile(), 'utf8')).toBe(text);
  });

  it('without a configuration folder, reads and writes are skipped', async () => {
    const store = new SettingsStore(desktopEnv({ getAppDirs: async () => Promise.reject('无法定位配置目录: x') }));
    await store.load();
    await store.update({ editor: { fontSize: 20 } });
    expect(store.value.editor.fontSize).toBe(20);
    expect(logged).toEqual([MESSAGES.noConfigDir]);
  });

  it('concurrent callers share one load', async () => {
    let reads = 0;
    writeFileSync(settingsFile(), '{"theme":"dark"}');
    const store = new SettingsStore(desktopEnv({ readFile: (p) => (reads++, readFile(p, 'utf8')) }));
    await Promise.all([store.load(), store.load(), store.load()]);
    await store.load();
    expect(reads).toBe(1);
    expect(store.value.theme).toBe('dark');
  });
});

describe('changing the record', () => {
  it('an update stores the full repaired record in field order with one final line feed', async () => {
    const store = await loadFrom('{"theme":"dark","future":1}');
    await store.update({ editor: { fontSize: 40 } });
    const expected = withDefaults((r) => {
      r.theme = 'dark';
      r.editor.fontSize = 28;
    });
    expect(readFileSync(settingsFile(), 'utf8')).toBe(serializeSettings(expected));
    expect(readFileSync(settingsFile(), 'utf8')).toMatch(/^\{\n {2}"theme": "dark",\n {2}"lastDirectory": null,[\s\S]*\n\}\n$/);
  });

  it('a list in a patch replaces the list; a non-list leaves it', async () => {
    const store = await loadFrom('{"recentFiles":["/a.md","/b.md"]}');
    await store.update({ recentFiles: ['/c.md'] });
    expect(store.value.recentFiles).toEqual(['/c.md']);
    await store.update({ recentFiles: 'x' as unknown as string[] });
    expect(store.value.recentFiles).toEqual(['/c.md']);
  });

  it('reset writes the defaults at once and the theme follows the system again', async () => {
    const store = await loadFrom('{"theme":"light","editor":{"fontSize":20}}');
    dark.flip(true);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    await store.reset();
    expect(storedRecord()).toEqual(defaultSettings());
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
  });

  it('two quick updates end with the newest record on disk', async () => {
    // The first write is held back until the second update has been made.
    let releaseFirst!: () => void;
    const firstHeld = new Promise<void>((resolve) => (releaseFirst = resolve));
    let writes = 0;
    const store = new SettingsStore(
      desktopEnv({
        writeFile: async (path, content) => {
          writes += 1;
          if (writes === 1) await firstHeld;
          await writeFile(path, content, 'utf8');
        },
      }),
    );
    await store.load();
    const first = store.update({ editor: { fontSize: 12 } });
    await vi.waitFor(() => expect(writes).toBe(1));
    const second = store.update({ editor: { fontSize: 13 } });
    const third = store.update({ editor: { focusMode: true } });
    releaseFirst();
    await Promise.all([first, second, third]);
    expect(storedRecord().editor).toEqual({ fontSize: 13, focusMode: true });
    expect(writes).toBe(2);
  });

  it('a failed write is logged and the change stays', async () => {
    const store = new SettingsStore(desktopEnv({ writeFile: async () => Promise.reject(new Error('磁盘已满')) }));
    await store.load();
    await store.update({ theme: 'dark' });
    expect(store.value.theme).toBe('dark');
    expect(logged).toContain(MESSAGES.writeFailed);
  });
});

describe('theme', () => {
  it.each([
    ['light', false, 'light'],
    ['dark', false, 'dark'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
  ] as const)('%s with a dark system %s shows %s', async (theme, systemDark, shown) => {
    dark = fakeDarkQuery(systemDark);
    await loadFrom(JSON.stringify({ theme }));
    expect(document.documentElement.getAttribute('data-theme')).toBe(shown);
  });

  it('follows the system only while the theme is "system"', async () => {
    const store = await loadFrom('{"theme":"system"}');
    dark.flip(true);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    await store.update({ theme: 'light' });
    expect(dark.listeners.size).toBe(0);
    dark.flip(false);
    dark.flip(true);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    await store.update({ theme: 'system' });
    await store.update({ theme: 'system' });
    expect(dark.listeners.size).toBe(1);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
  });
});

describe('preview mode', () => {
  it('keeps the record in local storage', async () => {
    window.localStorage.setItem(SETTINGS_STORAGE_KEY, '{"editor":{"focusMode":true}}');
    const store = new SettingsStore(desktopEnv({ isDesktop: () => false, storage: window.localStorage }));
    await store.load();
    expect(store.value.editor.focusMode).toBe(true);
    await store.update({ imageAssetDir: 'img' });
    expect(JSON.parse(window.localStorage.getItem(SETTINGS_STORAGE_KEY)!).imageAssetDir).toBe('img');
    expect(window.localStorage.getItem(SETTINGS_STORAGE_KEY)!.endsWith('}\n')).toBe(true);
  });
});
