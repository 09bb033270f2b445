import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DocumentSession, type GitStatus, type SessionSettingsView } from './DocumentSession.svelte';

type Listener = (payload: { path: string }) => void;

/** A host that keeps files in a map and records every call. */
function makeWorld(options: { desktop?: boolean } = {}) {
  const files = new Map<string, string>();
  const calls: string[] = [];
  const listeners = new Map<string, Listener>();
  const answers = {
    open: null as string | null,
    save: null as string | null,
    folder: null as string | null,
    confirm: true,
    git: null as GitStatus | Error | string | null,
    writeGate: null as Promise<void> | null,
  };
  const host = {
    isDesktop: () => options.desktop ?? true,
    readFile: async (path: string) => {
      calls.push(`read ${path}`);
      const text = files.get(path);
      if (text === undefined) throw `无法读取文件 ${path}: No such file or directory`;
      return text;
    },
    writeFile: async (path: string, content: string) => {
      calls.push(`write ${path}`);
      if (answers.writeGate) await answers.writeGate;
      if (path.startsWith('/readonly/')) throw `保存文件失败 ${path}: Permission denied`;
      files.set(path, content);
    },
    watchFile: async (path: string) => void calls.push(`watch ${path}`),
    unwatchFile: async (path: string) => void calls.push(`unwatch ${path}`),
    gitStatus: async (repoPath: string) => {
      calls.push(`git ${repoPath}`);
      if (answers.git instanceof Error || typeof answers.git === 'string') throw answers.git;
      return answers.git ?? { branch: 'main', upstream: null, ahead: 0, behind: 0, changes: [] };
    },
    listen: async <T,>(event: string, handler: (payload: T) => void) => {
      listeners.set(event, handler as unknown as Listener);
      return () => listeners.delete(event);
    },
    openPicker: async () => answers.open,
    savePicker: async (opts: { defaultPath?: string }) => {
      calls.push(`save-picker ${opts.defaultPath}`);
      return answers.save;
    },
    folderPicker: async () => answers.folder,
    confirm: async (message: string) => {
      calls.push(`confirm ${message}`);
      return answers.confirm;
    },
    setWindowTitle: async (title: string) => void calls.push(`title ${title}`),
    isHidden: () => false,
  };
  let editorText = '';
  let pendingEdit: string | null = null;
  const editor = {
    hasEditor: () => true,
    setMarkdown: (text: string) => {
      editorText = text;
      pendingEdit = null;
    },
    getMarkdown: () => editorText,
    flush: () => {
      if (pendingEdit !== null) {
        const text = pendingEdit;
        pendingEdit = null;
        session.setMarkdown(text);
      }
    },
  };
  const value: SessionSettingsView = {
    lastDirectory: null,
    recentFiles: [],
    autosave: { enabled: true, intervalMs: 30000 },
    watchExternalChanges: true,
  };
  const settings = {
    value,
    update: async (patch: Partial<SessionSettingsView>) => void Object.assign(value, patch),
  };
  const session = new DocumentSession({ host, editor, settings });
  /** The user types: the editor holds the text, and reports it after its pause. */
  const type = (text: string, { reported = true } = {}) => {
    editorText = text;
    if (reported) session.setMarkdown(text);
    else pendingEdit = text;
  };
  const emit = (event: string, path: string) => listeners.get(event)?.({ path });
  return { session, files, calls, answers, settings, type, emit, editorText: () => editorText };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-13T10:00:00Z'));
});
afterEach(() => vi.useRealTimers());

describe('DocumentSession opening', () => {
  it('opens a file, remembers it and titles the window', async () => {
    const w = makeWorld();
    w.files.set('/docs/a.md', '# A\n');
    await w.session.open('/docs/a.md');
    expect(w.session.path).toBe('/docs/a.md');
    expect(w.editorText()).toBe('# A\n');
    expect(w.session.dirty).toBe(false);
    expect(w.session.notice?.text).toBe('已打开「a.md」');
    expect(w.settings.value.recentFiles).toEqual(['/docs/a.md']);
    expect(w.settings.value.lastDirectory).toBe('/docs');
    expect(w.calls).toContain('watch /docs/a.md');
    expect(w.calls).toContain('title a — Quirevale / 砚舟');
  });

  it('does not re-read a clean file that is already open, whatever its slashes', async () => {
    const w = makeWorld();
    w.files.set('C:\\notes\\a.md', 'x');
    await w.session.open('C:\\notes\\a.md');
    w.calls.length = 0;
    await w.session.open('C:/notes/a.md');
    expect(w.session.notice?.text).toBe('「a.md」已经打开');
    expect(w.calls.filter((c) => c.startsWith('read') || c.startsWith('confirm'))).toEqual([]);
  });

  it('asks before reverting a dirty file to disk, and a cancel changes nothing', async () => {
    const w = makeWorld();
    w.files.set('/a.md', 'disk');
    await w.session.open('/a.md');
    w.type('edited');
    w.session.clearNotice();
    w.answers.confirm = false;
    await w.session.open('/a.md');
    expect(w.calls).toContain('confirm 「a.md」有未保存的修改，确定要放弃吗？');
    expect(w.session.markdown).toBe('edited');
    expect(w.session.notice).toBeNull();
    w.answers.confirm = true;
    await w.session.open('/a.md');
    expect(w.session.markdown).toBe('disk');
    expect(w.session.dirty).toBe(false);
  });

  it('keeps the previous document when reading fails', async () => {
    const w = makeWorld();
    w.files.set('/a.md', 'a');
    await w.session.open('/a.md');
    await w.session.open('/missing.md');
    expect(w.session.path).toBe('/a.md');
    expect(w.session.notice).toMatchObject({ kind: 'error' });
    expect(w.session.notice?.text).toMatch(/^打开文件失败：无法读取文件 \/missing.md/);
    expect(w.session.saving).toBe(false);
  });
});

describe('DocumentSession saving', () => {
  it('proposes 未命名文档.md in the last folder and keeps a cancelled save dirty', async () => {
    const w = makeWorld();
    w.settings.value.lastDirectory = '/work';
    w.type('draft');
    w.answers.save = null;
    expect(await w.session.save()).toBe(false);
    expect(w.calls).toContain('save-picker /work/未命名文档.md');
    expect(w.session.dirty).toBe(true);
  });

  it('save-as remembers the file and moves the watch; a plain save does neither', async () => {
    const w = makeWorld();
    w.files.set('/a.md', 'a');
    await w.session.open('/a.md');
    w.type('a2');
    w.calls.length = 0;
    expect(await w.session.save()).toBe(true);
    expect(w.calls.some((c) => c.startsWith('watch') || c.startsWith('unwatch') || c.startsWith('git'))).toBe(false);
    expect(w.session.notice?.text).toBe('已保存「a.md」');
    w.answers.save = '/b.md';
    expect(await w.session.saveAs()).toBe(true);
    expect(w.files.get('/b.md')).toBe('a2');
    expect(w.calls).toEqual(expect.arrayContaining(['unwatch /a.md', 'watch /b.md', 'git /']));
    expect(w.settings.value.recentFiles).toEqual(['/b.md', '/a.md']);
  });

  it('keeps a leading byte-order mark that the editor never sees', async () => {
    const w = makeWorld();
    w.session.init();
    w.files.set('/bom.md', '\uFEFF# T\n');
    await w.session.open('/bom.md');
    expect(w.editorText()).toBe('# T\n');
    w.type('# T2\n');
    await w.session.save();
    expect(w.files.get('/bom.md')).toBe('\uFEFF# T2\n');
    w.session.clearNotice();
    w.emit('file-changed', '/bom.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.session.notice).toBeNull();
    expect(w.session.dirty).toBe(false);
  });

  it('reports a failed write and stays dirty on the old path', async () => {
    const w = makeWorld();
    w.type('x');
    expect(await w.session.saveAsTo('/readonly/x.md')).toBe(false);
    expect(w.session.notice?.text).toBe('保存失败：保存文件失败 /readonly/x.md: Permission denied');
    expect(w.session.dirty).toBe(true);
    expect(w.session.path).toBeNull();
  });

  it('keeps an edit that arrives during a write unsaved', async () => {
    const w = makeWorld();
    w.files.set('/a.md', 'one');
    await w.session.open('/a.md');
    w.type('two');
    let release!: () => void;
    w.answers.writeGate = new Promise((resolve) => (release = resolve));
    const saved = w.session.save();
    await Promise.resolve();
    w.type('three');
    expect(w.session.dirty).toBe(true); // still the pre-save dirty state
    release();
    expect(await saved).toBe(true);
    expect(w.files.get('/a.md')).toBe('two');
    expect(w.session.dirty).toBe(true);
    expect(w.session.markdown).toBe('three');
  });

  it('serialises writes so each takes the text current when it starts', async () => {
    const w = makeWorld();
    w.files.set('/a.md', '0');
    await w.session.open('/a.md');
    let release!: () => void;
    w.answers.writeGate = new Promise((resolve) => (release = resolve));
    w.type('1');
    const first = w.session.save();
    const second = w.session.saveAsTo('/b.md');
    w.type('2');
    release();
    await Promise.all([first, second]);
    expect(w.files.get('/a.md')).toBe('1');
    expect(w.files.get('/b.md')).toBe('2');
  });

  it('autosaves only after the idle interval, silently, and never untitled', async () => {
    const w = makeWorld();
    w.settings.value.autosave.intervalMs = 5000;
    w.session.init();
    w.type('untitled text');
    await vi.advanceTimersByTimeAsync(20000);
    expect(w.calls.filter((c) => c.startsWith('write'))).toEqual([]);

    w.files.set('/a.md', 'a');
    w.answers.confirm = true;
    await w.session.open('/a.md');
    w.session.clearNotice();
    for (let i = 0; i < 8; i++) {
      w.type(`typing ${i}`);
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(w.files.get('/a.md')).toBe('a');
    await vi.advanceTimersByTimeAsync(6000);
    expect(w.files.get('/a.md')).toBe('typing 7');
    expect(w.session.dirty).toBe(false);
    expect(w.session.notice).toBeNull();
  });
});

describe('DocumentSession outside changes', () => {
  async function opened() {
    const w = makeWorld();
    w.files.set('/a.md', 'disk');
    w.session.init();
    await w.session.open('/a.md');
    w.session.clearNotice();
    return w;
  }

  it('ignores the event that its own save causes', async () => {
    const w = await opened();
    w.type('mine');
    await w.session.save();
    w.session.clearNotice();
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.session.notice).toBeNull();
  });

  it('reloads a clean document at once', async () => {
    const w = await opened();
    w.files.set('/a.md', 'theirs');
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.editorText()).toBe('theirs');
    expect(w.session.dirty).toBe(false);
    expect(w.session.notice?.text).toBe('文件已被外部修改，已自动重新载入');
  });

  it('offers a reload once for two identical outside edits of a dirty document', async () => {
    const w = await opened();
    w.type('mine');
    w.files.set('/a.md', 'theirs');
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    const first = w.session.notice;
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.session.notice).toBe(first);
    expect(w.session.externalChange).toEqual({ diskMarkdown: 'theirs' });
    w.session.reloadFromDisk();
    expect(w.editorText()).toBe('theirs');
    expect(w.session.dirty).toBe(false);
    expect(w.session.notice?.text).toBe('已重新载入磁盘上的最新内容');
  });

  it('counts edits still waiting in the editor before judging an outside change', async () => {
    const w = await opened();
    w.type('typed just now', { reported: false });
    w.files.set('/a.md', 'theirs');
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.editorText()).toBe('typed just now');
    expect(w.session.externalChange).toEqual({ diskMarkdown: 'theirs' });
  });

  it('keeps the document when the file is removed', async () => {
    const w = await opened();
    w.emit('file-removed', '/a.md');
    expect(w.session.notice).toMatchObject({ kind: 'error', text: '「a.md」已被外部删除，保存会重新创建该文件' });
    expect(w.session.path).toBe('/a.md');
    expect(w.session.watchedPath).toBeNull();
  });
});

describe('DocumentSession notices, recent files, title and Git', () => {
  afterEach(() => vi.clearAllTimers());

  it('expires info notices after 6 s and keeps errors', async () => {
    const w = makeWorld();
    w.session.emitNotice('info', 'hello');
    await vi.advanceTimersByTimeAsync(5999);
    expect(w.session.notice?.text).toBe('hello');
    await vi.advanceTimersByTimeAsync(1);
    expect(w.session.notice).toBeNull();
    w.session.emitNotice('error', 'bad');
    await vi.advanceTimersByTimeAsync(60000);
    expect(w.session.notice?.text).toBe('bad');
    w.session.emitNotice('info', 'next');
    expect(w.session.notice?.text).toBe('next');
  });

  it('keeps twenty recent files, newest first, one entry per file', async () => {
    const w = makeWorld();
    for (let i = 1; i <= 21; i++) await w.session.rememberRecent(`/d/${i}.md`);
    expect(w.settings.value.recentFiles).toHaveLength(20);
    expect(w.settings.value.recentFiles[0]).toBe('/d/21.md');
    expect(w.settings.value.recentFiles).not.toContain('/d/1.md');
    await w.session.rememberRecent('\\d\\5.md');
    expect(w.settings.value.recentFiles[0]).toBe('\\d\\5.md');
    expect(w.settings.value.recentFiles.filter((p) => p.endsWith('5.md') && !p.endsWith('15.md'))).toHaveLength(1);
  });

  it('marks the title dirty with the first edit and clears it with the save', async () => {
    const w = makeWorld();
    w.files.set('/n/a.b.md', 'x');
    await w.session.open('/n/a.b.md');
    w.type('y');
    expect(w.calls).toContain('title ● a.b — Quirevale / 砚舟');
    await w.session.save();
    expect(w.calls.at(-1)).toBe('title a.b — Quirevale / 砚舟');
  });

  it('treats a folder outside any repository as no failure and stops polling', async () => {
    const w = makeWorld();
    w.answers.git = 'NOT_A_REPO|/x 不在 Git 仓库内（请选择仓库目录，或先执行 git init）';
    await w.session.setFolder('/x');
    expect(w.session.gitAvailable).toBe(false);
    expect(w.session.gitError).toBeNull();
    expect(w.session.gitPolling).toBe(false);
    expect(w.session.notice).toBeNull();
    w.answers.git = 'git: command not found';
    await w.session.refreshGit();
    expect(w.session.gitError).toBe('未找到 git 命令，请先安装 Git 并加入 PATH');
    expect(w.session.notice?.kind).toBe('error');
  });

  it('prefers the open folder over the file directory for Git', async () => {
    const w = makeWorld();
    await w.session.setFolder('/repo');
    w.files.set('/elsewhere/a.md', 'a');
    await w.session.open('/elsewhere/a.md');
    expect(w.session.repoPath).toBe('/repo');
    expect(w.calls.filter((c) => c.startsWith('git'))).toEqual(['git /repo', 'git /repo']);
  });
});
