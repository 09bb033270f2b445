// @vitest-environment jsdom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { PAGE_ACTIONS } from '../../actions/pageActions';
import RecentFilesDialog from '../../dialogs/RecentFilesDialog.svelte';
import type { DirEntry, GitStatus } from '../../host/commands';
import { FileTree } from '../../shell/FileTree.svelte';
import { UiPanels } from '../../shell/UiPanels.svelte';
import AppProbe from '../testing/AppProbe.svelte';
import Sidebar from './Sidebar.svelte';

// The page scrolls the chosen row into view; jsdom lays nothing out.
Element.prototype.scrollIntoView ??= () => {};
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) void unmount(mounted);
  mounted = null;
  document.body.innerHTML = '';
});

const entry = (path: string, isDir: boolean): DirEntry => ({
  name: path.slice(path.lastIndexOf('/') + 1),
  path,
  isDir,
  size: 0,
  modifiedMs: null,
  isMarkdown: !isDir && path.endsWith('.md'),
});

/** The sidebar or the recent files dialog drawn with stores of a test's own. */
function draw(component: typeof Sidebar, { listing = {} as Record<string, DirEntry[]>, recentFiles = [] as string[] } = {}) {
  const log: string[] = [];
  const value = $state({ recentFiles, sidebar: { visible: true, width: 248 } });
  const settings = { value, update: async () => {} };
  const git = $state<{ status: GitStatus | null }>({ status: null });
  const notices = { info: (text: string) => log.push(`info:${text}`), error: (text: string) => log.push(`error:${text}`) };
  const session = {
    path: null,
    open: async (path: string) => void log.push(`open:${path}`),
    openViaDialog: async () => void log.push('open-dialog'),
  };
  const tree = new FileTree({ listDir: async (path) => listing[path] ?? [], notices, openFile: session.open });
  const panels = new UiPanels();
  const workspace = {
    openFolder: async () => void log.push('open-folder'),
    forgetRecent: async (path: string) => {
      value.recentFiles = value.recentFiles.filter((p) => p !== path);
    },
    clearRecent: async () => {
      value.recentFiles = [];
    },
  };
  const controller = { focus: () => void log.push('focus-editor') };
  const target = document.createElement('div');
  document.body.appendChild(target);
  const services = { tree, git, session, settings, panels, workspace, controller, notices, actions: PAGE_ACTIONS, actionContext: {} };
  mounted = mount(AppProbe, { target, props: { services: services as never, component } });
  flushSync();
  const all = (testid: string) => [...target.querySelectorAll<HTMLElement>(`[data-testid="${testid}"]`)];
  return { log, tree, git, panels, target, all, value };
}

describe('the sidebar', () => {
  it('opens a folder of 20,000 files with its first rows, drawing only those near the view', async () => {
    const files = Array.from({ length: 20000 }, (_, i) => entry(`/big/f${String(i).padStart(5, '0')}.md`, false));
    const page = draw(Sidebar, { listing: { '/big': [...files.slice(0, 3), entry('/big/sub', true), ...files.slice(3)] } });
    await page.tree.folderOpened('/big');
    flushSync();
    const rows = page.all('tree-row');
    expect(rows.length).toBeGreaterThan(0);
    expect(rows.length).toBeLessThan(100);
    expect(rows[0].dataset).toMatchObject({ path: '/big/sub', kind: 'dir' });
    expect(rows[1].dataset).toMatchObject({ path: '/big/f00000.md', kind: 'file' });
    const space = page.target.querySelector<HTMLElement>('.qv-tree-space')!;
    expect(space.style.height).toBe(`${20001 * 27}px`);
    expect(page.target.querySelector('[data-testid="sidebar-title"]')?.textContent).toBe('big');
  });

  it('marks changed files with their Git letter and shows an empty folder as empty', async () => {
    const page = draw(Sidebar, { listing: { '/w': [entry('/w/docs', true), entry('/w/a.md', false)] } });
    await page.tree.folderOpened('/w');
    page.git.status = { branch: 'main', upstream: null, ahead: 0, behind: 0, changes: [{ path: 'a.md', status: 'M', staged: false }, { path: 'w/docs', status: '??', staged: false }] };
    flushSync();
    const [docs, file] = page.all('tree-row');
    expect(docs.dataset.git).toBe('新');
    expect(file.dataset.git).toBe('改');
    expect(file.querySelector('[title="Git 变更：改"]')).not.toBeNull();

    const empty = draw(Sidebar);
    await empty.tree.folderOpened('/empty');
    flushSync();
    expect(empty.all('tree-empty')[0]?.textContent).toBe('该目录为空。');
  });

  it.each([
    [5, 5, false],
    [6, 5, true],
  ])('%i recent files show %i rows; the row to the dialog: %s', (count, rows, more) => {
    const recentFiles = Array.from({ length: count }, (_, i) => `/d/${i}.md`);
    const page = draw(Sidebar, { recentFiles });
    expect(page.all('recent-side-row')).toHaveLength(rows);
    const moreRow = page.all('recent-more')[0];
    expect(moreRow !== undefined).toBe(more);
    if (moreRow) {
      expect(moreRow.textContent).toContain(String(count));
      moreRow.click();
      expect(page.panels.recentFilesPanel.open).toBe(true);
    }
  });
});

describe('the recent files dialog', () => {
  const RECENT = ['C:\\work\\doc\\a.md', '/home/me/plan.md', '/home/me/other.md'];

  function typeFilter(page: ReturnType<typeof draw>, text: string) {
    const field = page.all('recent-filter')[0] as unknown as HTMLInputElement;
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    flushSync();
    return field;
  }
  const press = (element: Element, key: string) => {
    element.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    flushSync();
  };

  it('filters as the user types, counts the matches, and Enter opens the first match after closing', async () => {
    const page = draw(RecentFilesDialog, { recentFiles: RECENT });
    page.panels.openRecentFilesPanel();
    expect(page.all('recent-row')).toHaveLength(3);
    const field = typeFilter(page, 'DOC');
    expect(page.all('recent-row').map((row) => row.dataset.path)).toEqual(['C:\\work\\doc\\a.md']);
    expect(page.target.textContent).toContain('共 3 个，匹配 1 个');
    press(field, 'Enter');
    await Promise.resolve();
    expect(page.panels.recentFilesPanel.open).toBe(false);
    await Promise.resolve();
    expect(page.log).toEqual(['open:C:\\work\\doc\\a.md', 'focus-editor']);
  });

  it('the arrows choose the entry Enter opens; with no match Enter does nothing', async () => {
    const page = draw(RecentFilesDialog, { recentFiles: RECENT });
    page.panels.openRecentFilesPanel();
    const field = typeFilter(page, '/home/me');
    press(field, 'ArrowDown');
    expect(page.all('recent-row')[1].getAttribute('aria-selected')).toBe('true');
    typeFilter(page, 'nothing');
    expect(page.target.textContent).toContain('没有匹配「nothing」的文件。');
    press(field, 'Enter');
    expect(page.log).toEqual([]);
    typeFilter(page, '/home/me');
    press(field, 'ArrowDown');
    press(field, 'Enter');
    await Promise.resolve();
    await Promise.resolve();
    expect(page.log).toEqual(['open:/home/me/other.md', 'focus-editor']);
  });

  it('Escape closes and gives the editor the focus; removing an entry leaves the others', () => {
    const page = draw(RecentFilesDialog, { recentFiles: RECENT });
    page.panels.openRecentFilesPanel();
    page.all('recent-remove')[0].click();
    flushSync();
    expect(page.value.recentFiles).toEqual(RECENT.slice(1));
    press(page.all('recent-filter')[0], 'Escape');
    expect(page.panels.recentFilesPanel.open).toBe(false);
    expect(page.log).toEqual(['focus-editor']);
  });
});
