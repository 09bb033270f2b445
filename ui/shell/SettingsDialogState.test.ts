// @vitest-environment jsdom
// The dialog's work over the real settings store (in preview mode, keeping
// its record in the page's storage) and the real host wrappers where the
// page has no host; the host's answers are stood in only where the
// desktop is needed.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as commands from '../host/commands';
import * as shell from '../host/shellServices';
import { Notices } from './Notices.svelte';
import { RenderCacheStore } from './RenderCacheStore.svelte';
import { MESSAGES, SettingsDialogState, VERSION_PENDING, type SettingsDialogDeps } from './SettingsDialogState.svelte';
import { SETTINGS_STORAGE_KEY, SettingsStore } from './SettingsStore.svelte';
import { cacheHint } from './settingsFields';

let systemDark = false;
const logged: string[] = [];

function previewStore(): SettingsStore {
  return new SettingsStore({
    isDesktop: () => false,
    readFile: () => Promise.reject(new Error('no host')),
    writeFile: () => Promise.reject(new Error('no host')),
    getAppDirs: () => Promise.reject(new Error('no host')),
    storage: localStorage,
    matchMedia: () =>
      ({
        get matches() {
          return systemDark;
        },
        addEventListener() {},
        removeEventListener() {},
      }) as unknown as MediaQueryList,
    root: document.documentElement,
    console: { warn: () => {}, error: () => {} },
  });
}

/** The dialog as the page wires it in preview mode; `host` replaces single host answers. */
function makeDialog(host: Partial<SettingsDialogDeps['host']> = {}) {
  const settings = previewStore();
  const notices = new Notices();
  const watchRefreshes: boolean[] = [];
  const cache = new RenderCacheStore({ getCacheSize: commands.getCacheSize, clearCache: commands.clearCache, listen: async () => () => {} }, notices);
  const dialog = new SettingsDialogState({
    settings,
    session: { refreshWatch: () => watchRefreshes.push(settings.value.watchExternalChanges) },
    notices,
    cache,
    host: {
      detectDiagramTools: commands.detectDiagramTools,
      openFileDialog: shell.openFileDialog,
      pickFolder: shell.pickFolder,
      appVersion: shell.appVersion,
      webEngine: shell.webEngine,
      ...host,
    },
    console: { warn: (message: unknown) => logged.push(String(message)) },
  });
  return { dialog, settings, notices, cache, watchRefreshes };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  localStorage.clear();
  systemDark = false;
  logged.length = 0;
});
afterEach(() => {
  document.documentElement.setAttribute('data-theme', 'light');
});

describe('opening', () => {
  it('in preview mode the version reads "浏览器预览" and the cache 0 项，占用 0 B', async () => {
    const { dialog, cache } = makeDialog();
    dialog.opened();
    expect(dialog.version).toBe(VERSION_PENDING);
    await settle();
    expect(dialog.version).toBe('浏览器预览');
    expect(cacheHint(cache.stats)).toBe('0 项，占用 0 B');
    expect(cache.canClear).toBe(false);
  });

  it('a failed version read shows "未知" and is logged', async () => {
    const { dialog } = makeDialog({ appVersion: () => Promise.reject('no version'), webEngine: async () => 'WebKitGTK 2' });
    dialog.opened();
    await settle();
    expect(dialog.version).toBe('未知');
    expect(dialog.engine).toBe('WebKitGTK 2');
    expect(logged).toEqual([MESSAGES.versionFailed]);
  });

  it('a later opening forgets the last detection', async () => {
    const { dialog } = makeDialog({ detectDiagramTools: async () => ({ mmdc: '/opt/mmdc' }) });
    await dialog.detect();
    expect(dialog.detectionHint).toEqual({ found: '/opt/mmdc' });
    dialog.opened();
    expect(dialog.detectionHint).toBeNull();
  });
});

describe('mmdc detection', () => {
  it('asks with the configured path trimmed, remembers what it found and says so', async () => {
    const asked: (string | null)[] = [];
    const { dialog, settings, notices } = makeDialog({
      detectDiagramTools: async (sidecar) => {
        asked.push(sidecar);
        return { mmdc: '/opt/mmdc' };
      },
    });
    await settings.update({ mermaidSidecarPath: '  /opt/mmdc ' });
    await dialog.detect();
    await settings.update({ mermaidSidecarPath: null });
    await dialog.detect();
    expect(asked).toEqual(['/opt/mmdc', null]);
    expect(dialog.detectionHint).toEqual({ found: '/opt/mmdc' });
    expect(notices.current).toMatchObject({ kind: 'info', text: '已检测到 mmdc：/opt/mmdc' });
  });

  it('in preview mode nothing is found and an earlier result is forgotten', async () => {
    const { dialog, notices } = makeDialog();
    dialog.detected = '/opt/mmdc';
    await dialog.detect();
    expect(dialog.detectionHint).toBeNull();
    expect(notices.current).toMatchObject({ kind: 'error', text: '未在 PATH 中找到 mmdc，可手动填写可执行文件路径（或使用前端渲染）' });
  });

  it('a failure says "检测失败" with its message', async () => {
    const { dialog, notices } = makeDialog({ detectDiagramTools: () => Promise.reject('桥断了') });
    dialog.detected = '/opt/mmdc';
    await dialog.detect();
    expect(dialog.detected).toBeNull();
    expect(notices.current).toMatchObject({ kind: 'error', text: '检测失败：桥断了' });
  });

  it('shows "检测中…" only while a first detection runs, and runs one at a time', async () => {
    let answer: (tools: { mmdc: string | null }) => void = () => {};
    let calls = 0;
    const { dialog } = makeDialog({
      detectDiagramTools: () => {
        calls += 1;
        return new Promise((resolve) => (answer = resolve));
      },
    });
    const running = dialog.detect();
    void dialog.detect();
    expect(dialog.detectionHint).toEqual({ pending: true });
    answer({ mmdc: '/opt/mmdc' });
    await running;
    expect(calls).toBe(1);
    const again = dialog.detect();
    expect(dialog.detectionHint).toEqual({ found: '/opt/mmdc' });
    answer({ mmdc: '/opt/mmdc' });
    await again;
  });
});

describe('pickers', () => {
  it.each([
    ['the mmdc program', (d: SettingsDialogState) => d.chooseMmdc(), (s: SettingsStore) => s.value.mermaidSidecarPath],
    ['the asset folder', (d: SettingsDialogState) => d.chooseFolder('imageAssetDir'), (s: SettingsStore) => s.value.imageAssetDir],
    ['the export folder', (d: SettingsDialogState) => d.chooseFolder('exportDirectory'), (s: SettingsStore) => s.value.export.lastDirectory],
  ])('%s: a choice is stored, a cancel changes nothing', async (_name, choose, read) => {
    let answer: string | null = '/home/u/chosen';
    const titles: string[] = [];
    const picker = async (options: { title: string }) => {
      titles.push(options.title);
      return answer;
    };
    const { dialog, settings } = makeDialog({ openFileDialog: picker, pickFolder: picker });
    await choose(dialog);
    expect(read(settings)).toBe('/home/u/chosen');
    answer = null;
    await settings.reset();
    const before = read(settings);
    await choose(dialog);
    expect(read(settings)).toBe(before);
    expect(titles[0]).toMatch(/^(选择 mmdc 可执行文件|选择文件夹)$/);
  });

  it('a picker failure becomes an error notice with its text', async () => {
    const { dialog, notices } = makeDialog();
    await dialog.chooseFolder('imageAssetDir');
    expect(notices.current?.kind).toBe('error');
    expect(notices.current?.text).toContain('选择文件夹');
  });
});

describe('writes', () => {
  it('the watch setting is stored before the session follows it', async () => {
    const { dialog, watchRefreshes } = makeDialog();
    await dialog.setWatchExternalChanges(false);
    await dialog.setWatchExternalChanges(true);
    expect(watchRefreshes).toEqual([false, true]);
  });

  it('a theme switches the page at once; "跟随系统" follows the system', () => {
    const { dialog } = makeDialog();
    const theme = () => document.documentElement.getAttribute('data-theme');
    void dialog.update({ theme: 'dark' });
    expect(theme()).toBe('dark');
    void dialog.update({ theme: 'light' });
    expect(theme()).toBe('light');
    systemDark = true;
    void dialog.update({ theme: 'system' });
    expect(theme()).toBe('dark');
  });

  it('"恢复默认设置" turns focus mode off and the theme back to the system, and stores it', async () => {
    const { dialog, settings } = makeDialog();
    await dialog.update({ theme: 'dark', editor: { focusMode: true, fontSize: 20 } });
    await dialog.reset();
    expect(settings.value.editor).toEqual({ focusMode: false, fontSize: 16 });
    expect(settings.value.theme).toBe('system');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? '{}').theme).toBe('system');
  });
});
