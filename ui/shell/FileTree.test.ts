import { describe, expect, it } from 'vitest';
import type { DirEntry, GitChange } from '../host/commands';
import { canOpenFromTree, FileTree } from './FileTree.svelte';
import { gitMarkFor } from './gitChangeMark';

const dir = (path: string): DirEntry => ({
  name: path.slice(path.lastIndexOf('/') + 1),
  path,
  isDir: true,
  size: 0,
  modifiedMs: null,
  isMarkdown: false,
});
const file = (path: string): DirEntry => ({
  ...dir(path),
  isDir: false,
  size: 1,
  isMarkdown: /\.(md|markdown)$/i.test(path),
});

/** A folder as the host would list it, a record of what was listed, notices and opened files. */
function makeTree(listing: Record<string, DirEntry[] | Error>) {
  const listed: string[] = [];
  const notices: string[] = [];
  const opened: string[] = [];
  const tree = new FileTree({
    listDir: async (path) => {
      listed.push(path);
      const answer = listing[path];
      if (answer instanceof Error) throw answer;
      if (!answer) throw new Error(`无法读取目录 ${path}: No such file or directory`);
      return answer;
    },
    notices: { info: (text) => notices.push(`info:${text}`), error: (text) => notices.push(`error:${text}`) },
    openFile: async (path) => void opened.push(path),
  });
  return { tree, listed, notices, opened };
}

const shown = (tree: FileTree) => tree.rows.map((row) => `${'  '.repeat(row.depth)}${row.name}${row.isDir ? '/' : ''}`);

const WORK = {
  '/w': [file('/w/B.md'), dir('/w/docs'), file('/w/a.md'), dir('/w/Zeta')],
  '/w/docs': [dir('/w/docs/inner'), file('/w/docs/a.md'), file('/w/docs/image.png')],
  '/w/docs/inner': [file('/w/docs/inner/deep.md')],
  '/w/Zeta': [],
};

describe('FileTree', () => {
  it('lists the opened folder at once: folders first, collapsed, each group in the host order', async () => {
    const { tree, listed } = makeTree(WORK);
    await tree.folderOpened('/w');
    expect(listed).toEqual(['/w']);
    expect(shown(tree)).toEqual(['docs/', 'Zeta/', 'B.md', 'a.md']);
    expect(tree.rows.every((row) => !row.expanded && row.depth === 0)).toBe(true);
    expect(tree.title).toBe('w');
  });

  it('lists a sub-folder when first expanded, once; collapsing and expanding again asks the host nothing', async () => {
    const { tree, listed } = makeTree(WORK);
    await tree.folderOpened('/w');
    await tree.toggle('/w/docs');
    await tree.toggle('/w/docs/inner');
    expect(shown(tree)).toEqual(['docs/', '  inner/', '    deep.md', '  a.md', '  image.png', 'Zeta/', 'B.md', 'a.md']);
    await tree.toggle('/w/docs');
    expect(shown(tree)).toEqual(['docs/', 'Zeta/', 'B.md', 'a.md']);
    await tree.toggle('/w/docs');
    expect(listed).toEqual(['/w', '/w/docs', '/w/docs/inner']);
    expect(tree.rows[1]).toMatchObject({ name: 'inner', depth: 1, expanded: true });
  });

  it('never lists one directory twice at the same time', async () => {
    const { tree, listed } = makeTree(WORK);
    await tree.folderOpened('/w');
    await Promise.all([tree.list('/w/docs'), tree.list('/w/docs')]);
    expect(listed.filter((path) => path === '/w/docs')).toHaveLength(1);
  });

  it('an empty folder has no rows', async () => {
    const { tree } = makeTree({ '/empty': [] });
    await tree.folderOpened('/empty');
    expect(tree.rows).toEqual([]);
    expect(tree.rootListed).toBe(true);
  });

  it('a directory that cannot be listed stays collapsed, shows why in its row, and is tried again only when toggled', async () => {
    const { tree, listed, notices } = makeTree({ ...WORK, '/w/docs': new Error('无法读取目录 /w/docs: Permission denied') });
    await tree.folderOpened('/w');
    await tree.toggle('/w/docs');
    expect(notices).toEqual(['error:读取目录失败：无法读取目录 /w/docs: Permission denied']);
    expect(tree.rows[0]).toMatchObject({ name: 'docs', expanded: false, error: '无法读取目录 /w/docs: Permission denied' });
    await tree.list('/w/docs');
    expect(listed.filter((path) => path === '/w/docs')).toHaveLength(1);
    await tree.toggle('/w/docs');
    expect(listed.filter((path) => path === '/w/docs')).toHaveLength(2);
  });

  it('refresh reads the folder and every expanded directory again, even under a collapsed parent, showing the old rows meanwhile', async () => {
    const listing: Record<string, DirEntry[]> = { ...WORK };
    const { tree, listed } = makeTree(listing);
    await tree.folderOpened('/w');
    await tree.toggle('/w/docs');
    await tree.toggle('/w/docs/inner');
    await tree.toggle('/w/docs');
    listing['/w'] = [...WORK['/w'], file('/w/new.md')];
    listed.length = 0;
    const refreshed = tree.refresh();
    expect(shown(tree)).toEqual(['docs/', 'Zeta/', 'B.md', 'a.md']);
    await refreshed;
    expect(listed.sort()).toEqual(['/w', '/w/docs/inner']);
    expect(shown(tree)).toEqual(['docs/', 'Zeta/', 'B.md', 'a.md', 'new.md']);
  });

  it.each([
    ['notes.MD', true, true],
    ['data.json', false, true],
    ['read.me.TXT', false, true],
    ['list.yml', false, true],
    ['image.png', false, false],
    ['Makefile', false, false],
  ])('%s can be opened from the tree: %s', (name, isMarkdown, openable) => {
    expect(canOpenFromTree({ name, isMarkdown })).toBe(openable);
  });

  it('a file row opens through the session; another kind only tells the user; a directory row toggles', async () => {
    const { tree, notices, opened } = makeTree(WORK);
    await tree.folderOpened('/w');
    await tree.activate({ path: '/w/a.md', name: 'a.md', isDir: false, isMarkdown: true });
    await tree.activate({ path: '/w/x.png', name: 'x.png', isDir: false, isMarkdown: false });
    await tree.activate({ path: '/w/docs', name: 'docs', isDir: true, isMarkdown: false });
    expect(opened).toEqual(['/w/a.md']);
    expect(notices).toEqual(['info:只能打开 Markdown / 文本文件']);
    expect(tree.rows[0].expanded).toBe(true);
  });

  it('the arrow keys move, expand and collapse like a tree', async () => {
    const { tree } = makeTree(WORK);
    await tree.folderOpened('/w');
    tree.moveSelection(1);
    expect(tree.selected).toBe('/w/docs');
    await tree.stepIn();
    expect(tree.rows[0].expanded).toBe(true);
    await tree.stepIn();
    expect(tree.selected).toBe('/w/docs/inner');
    tree.moveSelection(2);
    expect(tree.selected).toBe('/w/docs/image.png');
    await tree.stepOut();
    expect(tree.selected).toBe('/w/docs');
    await tree.stepOut();
    expect(tree.rows[0].expanded).toBe(false);
    tree.selectEdge(true);
    expect(tree.selected).toBe('/w/a.md');
    tree.moveSelection(5);
    expect(tree.selected).toBe('/w/a.md');
  });
});

describe('Git marks in the tree', () => {
  const change = (path: string, status: string): GitChange => ({ path, status, staged: false });

  it('marks a row whose path ends with the change path, whatever the separators; the first match wins', () => {
    const changes = [change('docs/a.md', 'M'), change('a.md', '??')];
    expect(gitMarkFor('C:\\work\\docs\\a.md', changes)).toBe('改');
    expect(gitMarkFor('/w/a.md', changes)).toBe('新');
    expect(gitMarkFor('/w/olddocs/a.md', [change('docs/a.md', 'M')])).toBeNull();
    expect(gitMarkFor('/w/b.md', changes)).toBeNull();
    expect(gitMarkFor('/w/a.md', null)).toBeNull();
  });
});
