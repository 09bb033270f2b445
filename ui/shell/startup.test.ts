import { describe, expect, it } from 'vitest';
import { runStartup, type StartupDeps } from './startup';

function deps(overrides: Partial<StartupDeps> = {}) {
  const log: string[] = [];
  const base: StartupDeps = {
    loadSettings: async () => void log.push('settings'),
    takeStartupFile: async () => null,
    openFile: async (path) => void log.push(`open ${path}`),
    newDocument: () => void log.push('new'),
    recoverUnsaved: async (path) => void log.push(`recover ${path}`),
    notifyError: (text) => void log.push(`error ${text}`),
    installCloseGuard: () => void log.push('guard'),
    isAlive: () => true,
    ...overrides,
  };
  return { deps: base, log };
}

describe('start-up', () => {
  it('loads settings, opens the start-up file, then installs the close guard', async () => {
    const { deps: d, log } = deps({ takeStartupFile: async () => '/a.md' });
    expect(await runStartup(d)).toBe(true);
    expect(log).toEqual(['settings', 'open /a.md', 'recover /a.md', 'guard']);
  });

  it('starts untitled without a file or when the query fails', async () => {
    for (const take of [async () => null, async () => Promise.reject('boom')]) {
      const { deps: d, log } = deps({ takeStartupFile: take });
      await runStartup(d);
      expect(log).toEqual(['settings', 'new', 'recover null', 'guard']);
    }
  });

  it('falls back to an untitled document when opening throws', async () => {
    const { deps: d, log } = deps({
      takeStartupFile: async () => '/a.md',
      openFile: async () => Promise.reject(new Error('kaputt')),
    });
    await runStartup(d);
    expect(log).toEqual(['settings', 'new', 'error 打开启动文件失败：kaputt', 'recover null', 'guard']);
  });

  it('shows the frame even when recovering unsaved edits fails', async () => {
    const { deps: d, log } = deps({ recoverUnsaved: async () => Promise.reject(new Error('no journal folder')) });
    expect(await runStartup(d)).toBe(true);
    expect(log).toEqual(['settings', 'new', 'guard']);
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
