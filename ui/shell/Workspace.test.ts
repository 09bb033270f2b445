import { describe, expect, it } from 'vitest';
import { makeWorld, useWorldClock } from './testing/pageWorld';
import { Workspace } from './Workspace.svelte';

useWorldClock();

describe('Workspace', () => {
  it('keeps twenty recent files, newest first, one entry per file', async () => {
    const w = makeWorld();
    for (let i = 1; i <= 21; i++) await w.workspace.rememberRecent(`/d/${i}.md`);
    expect(w.settings.value.recentFiles).toHaveLength(20);
    expect(w.settings.value.recentFiles[0]).toBe('/d/21.md');
    expect(w.settings.value.recentFiles).not.toContain('/d/1.md');
    await w.workspace.rememberRecent('\\d\\5.md');
    expect(w.settings.value.recentFiles[0]).toBe('\\d\\5.md');
    expect(w.settings.value.recentFiles.filter((p) => p.endsWith('5.md') && !p.endsWith('15.md'))).toHaveLength(1);
  });

  it('forgets one file whatever its separators, and clears the list', async () => {
    const w = makeWorld();
    w.settings.value.recentFiles = ['/d/a.md', '/d/b.md'];
    await w.workspace.forgetRecent('\\d\\a.md');
    expect(w.workspace.recentFiles).toEqual(['/d/b.md']);
    await w.workspace.clearRecent();
    expect(w.workspace.recentFiles).toEqual([]);
  });

  it('opens the picked folder as the last folder; closing it forgets Git', async () => {
    const w = makeWorld();
    w.answers.folder = '/repo';
    await w.workspace.openFolder();
    expect(w.workspace.folder).toBe('/repo');
    expect(w.settings.value.lastDirectory).toBe('/repo');
    expect(w.git.status?.branch).toBe('main');
    await w.workspace.setFolder(null);
    expect(w.git.status).toBeNull();
    expect(w.git.polling).toBe(false);
  });

  it('starts the folder chooser in the open folder, else in the last folder worked in', async () => {
    const asked: unknown[] = [];
    const value = { lastDirectory: '/notes' as string | null, recentFiles: [] as string[] };
    const workspace = new Workspace({
      settings: { value, update: async (patch) => void Object.assign(value, patch) },
      notices: { info: () => {}, error: () => {} },
      folderPicker: async (options) => (asked.push(options.defaultPath), '/repo'),
      folderChanged: async () => {},
    });
    await workspace.openFolder();
    await workspace.openFolder();
    expect(asked).toEqual(['/notes', '/repo']);
  });
});
