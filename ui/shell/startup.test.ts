import { describe, expect, it } from 'vitest';
import type { StartupFile } from '../host/commands';
import { runStartup, type StartupDeps } from './startup';

function deps(overrides: Partial<StartupDeps> = {}) {
  const log: string[] = [];
  const base: StartupDeps = {
    loadSettings: async () => void log.push('settings'),
    takeStartupFile: async () => null,
    openFile: async (path) => void log.push(`open ${path}`),
    bindNewFile: (path) => void log.push(`bind ${path}`),
    restoreLastSession: async () => (log.push('restore'), null),
    newDocument: () => void log.push('new'),
    recoverUnsaved: async (path) => void log.push(`recover ${path}`),
    followSession: () => void log.push('follow'),
    notifyError: (text) => void log.push(`error ${text}`),
    installCloseGuard: () => void log.push('guard'),
    isAlive: () => true,
    ...overrides,
  };
  return { deps: base, log };
}

const named = (path: string, more: Partial<StartupFile> = {}): StartupFile => ({ path, isNew: false, problem: null, ...more });

describe('start-up', () => {
  it('loads settings, opens the start-up file, then follows the session and installs the close guard', async () => {
    const { deps: d, log } = deps({ takeStartupFile: async () => named('/a.md') });
    expect(await runStartup(d)).toBe(true);
    expect(log).toEqual(['settings', 'open /a.md', 'recover /a.md', 'follow', 'guard']);
  });

  it('binds a new file to its name without reading it', async () => {
    const { deps: d, log } = deps({ takeStartupFile: async () => named('/w/new.md', { isNew: true }) });
    await runStartup(d);
    expect(log).toEqual(['settings', 'bind /w/new.md', 'recover /w/new.md', 'follow', 'guard']);
  });

  it('shows why a named file can be neither opened nor created, over an untitled document', async () => {
    const problem = '无法新建文件 /gone/new.md: 文件夹 /gone 不存在';
    const { deps: d, log } = deps({ takeStartupFile: async () => named('/gone/new.md', { problem }) });
    await runStartup(d);
    expect(log).toEqual(['settings', 'new', `error 打开启动文件失败：${problem}`, 'recover null', 'follow', 'guard']);
  });

  it('without a file reopens the last session, and starts untitled when it gives nothing or the query fails', async () => {
    const restored = deps({ restoreLastSession: async () => '/w/last.md' });
    await runStartup(restored.deps);
    expect(restored.log).toEqual(['settings', 'recover /w/last.md', 'follow', 'guard']);
    for (const take of [async () => null, async () => Promise.reject('boom')]) {
      const { deps: d, log } = deps({ takeStartupFile: take });
      await runStartup(d);
      expect(log).toEqual(['settings', 'restore', 'new', 'recover null', 'follow', 'guard']);
    }
  });

  it('starts untitled when restoring the last session throws', async () => {
    const { deps: d, log } = deps({ restoreLastSession: async () => Promise.reject(new Error('no settings')) });
    await runStartup(d);
    expect(log).toEqual(['settings', 'new', 'recover null', 'follow', 'guard']);
  });

  it('falls back to an untitled document when opening throws', async () => {
    const { deps: d, log } = deps({
      takeStartupFile: async () => named('/a.md'),
      openFile: async () => Promise.reject(new Error('kaputt')),
    });
    await runStartup(d);
    expect(log).toEqual(['settings', 'new', 'error 打开启动文件失败：kaputt', 'recover null', 'follow', 'guard']);
  });

  it('shows the frame even when recovering unsaved edits fails', async () => {
    const { deps: d, log } = deps({ recoverUnsaved: async () => Promise.reject(new Error('no journal folder')) });
    expect(await runStartup(d)).toBe(true);
    expect(log).toEqual(['settings', 'restore', 'new', 'follow', 'guard']);
  });

  it('stops when the root was taken down while waiting', async () => {
    let alive = true;
    const { deps: d, log } = deps({
      loadSettings: async () => void (alive = false),
      isAlive: () => alive,
    });
    expect(await runStartup(d)).toBe(false);
    expect(log).toEqual([]);
  });
});
