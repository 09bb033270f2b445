// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { makeWorld, useWorldClock } from './testing/pageWorld';
import { KEPT_MINE, MERGED_INTO_EDITS, RELOADED } from './session/OutsideChanges.svelte';

useWorldClock();

describe('DocumentSession opening', () => {
  it('opens a file, remembers it and titles the window', async () => {
    const w = makeWorld();
    w.files.set('/docs/a.md', '# A\n');
    await w.session.open('/docs/a.md');
    flushSync();
    expect(w.session.path).toBe('/docs/a.md');
    expect(w.editorText()).toBe('# A\n');
    expect(w.session.dirty).toBe(false);
    expect(w.notices.current?.text).toBe('已打开「a.md」');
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
    expect(w.notices.current?.text).toBe('「a.md」已经打开');
    expect(w.calls.filter((c) => c.startsWith('read') || c.startsWith('confirm'))).toEqual([]);
  });

  it('asks before reverting a dirty file to disk, and a cancel changes nothing', async () => {
    const w = makeWorld();
    w.files.set('/a.md', 'disk');
    await w.session.open('/a.md');
    w.type('edited');
    w.notices.clear();
    w.answers.unsaved = 'cancel';
    await w.session.open('/a.md');
    expect(w.calls).toContain('ask-unsaved /a.md');
    expect(w.session.markdown).toBe('edited');
    expect(w.notices.current).toBeNull();
    w.answers.unsaved = 'discard';
    await w.session.open('/a.md');
    expect(w.session.markdown).toBe('disk');
    expect(w.session.dirty).toBe(false);
  });

  it('saves the edits before opening another file when the user chooses to save', async () => {
    const w = makeWorld();
    w.files.set('/a.md', 'a');
    w.files.set('/b.md', 'b');
    await w.session.open('/a.md');
    w.type('a edited');
    w.answers.unsaved = 'save';
    await w.session.open('/b.md');
    expect(w.files.get('/a.md')).toBe('a edited');
    expect(w.session.path).toBe('/b.md');
    expect(w.session.markdown).toBe('b');
  });

  it('keeps an untitled draft when its save is cancelled on the way to another file', async () => {
    const w = makeWorld();
    w.files.set('/b.md', 'b');
    w.type('draft');
    w.answers.unsaved = 'save';
    w.answers.save = null;
    await w.session.open('/b.md');
    expect(w.session.path).toBeNull();
    expect(w.session.markdown).toBe('draft');
    expect(w.calls.filter((c) => c.startsWith('read'))).toEqual([]);
  });

  it('keeps the previous document when reading fails', async () => {
    const w = makeWorld();
    w.files.set('/a.md', 'a');
    await w.session.open('/a.md');
    await w.session.open('/missing.md');
    expect(w.session.path).toBe('/a.md');
    expect(w.notices.current).toMatchObject({ kind: 'error' });
    expect(w.notices.current?.text).toMatch(/^打开文件失败：无法读取文件 \/missing.md/);
    expect(w.session.saving).toBe(false);
  });
});

describe('DocumentSession saving', () => {
  it('binds an empty document to a file not there yet, which the first save creates without asking', async () => {
    const w = makeWorld();
    w.session.bindNewFile('/work/new.md');
    flushSync();
    expect(w.session.title).toBe('new.md');
    expect(w.calls).toContain('title new — Quirevale / 砚舟');
    expect(w.files.has('/work/new.md')).toBe(false);
    w.type('# New\n');
    expect(await w.session.save()).toBe(true);
    expect(w.files.get('/work/new.md')).toBe('# New\n');
    expect(w.calls.some((call) => call.startsWith('save-picker'))).toBe(false);
    expect(w.session.dirty).toBe(false);
  });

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
    expect(w.notices.current?.text).toBe('已保存「a.md」');
    w.answers.save = '/b.md';
    expect(await w.session.saveAs()).toBe(true);
    expect(w.files.get('/b.md')).toBe('a2');
    expect(w.calls).toEqual(expect.arrayContaining(['unwatch /a.md', 'watch /b.md', 'git /']));
    expect(w.settings.value.recentFiles).toEqual(['/b.md', '/a.md']);
  });

  it('keeps a leading byte-order mark that the editor never sees', async () => {
    const w = makeWorld();
    w.session.start();
    w.files.set('/bom.md', '\uFEFF# T\n');
    await w.session.open('/bom.md');
    expect(w.editorText()).toBe('# T\n');
    w.type('# T2\n');
    await w.session.save();
    expect(w.files.get('/bom.md')).toBe('\uFEFF# T2\n');
    w.notices.clear();
    w.emit('file-changed', '/bom.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.notices.current).toBeNull();
    expect(w.session.dirty).toBe(false);
  });

  it('reports a failed write and stays dirty on the old path', async () => {
    const w = makeWorld();
    w.type('x');
    expect(await w.session.saveAsTo('/readonly/x.md')).toBe(false);
    expect(w.notices.current?.text).toBe('保存失败：保存文件失败 /readonly/x.md: Permission denied');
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
    w.session.start();
    w.type('untitled text');
    await vi.advanceTimersByTimeAsync(20000);
    expect(w.calls.filter((c) => c.startsWith('write'))).toEqual([]);

    w.files.set('/a.md', 'a');
    await w.session.open('/a.md');
    w.notices.clear();
    for (let i = 0; i < 8; i++) {
      w.type(`typing ${i}`);
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(w.files.get('/a.md')).toBe('a');
    await vi.advanceTimersByTimeAsync(6000);
    expect(w.files.get('/a.md')).toBe('typing 7');
    expect(w.session.dirty).toBe(false);
    expect(w.notices.current).toBeNull();
  });
});

describe('DocumentSession outside changes', () => {
  async function opened(text = 'disk', merges = false) {
    const w = makeWorld({ merges });
    w.files.set('/a.md', text);
    w.session.start();
    await w.session.open('/a.md');
    w.notices.clear();
    return w;
  }

  it('ignores the event that its own save causes', async () => {
    const w = await opened();
    w.type('mine');
    await w.session.save();
    w.notices.clear();
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.notices.current).toBeNull();
  });

  it('tells what follows the text on disk of opens, saves, saves under a new name, reloads and new documents', async () => {
    const w = await opened();
    w.type('mine');
    await w.session.save();
    w.answers.save = '/b.md';
    await w.session.saveAs();
    w.files.set('/b.md', 'theirs');
    w.emit('file-changed', '/b.md');
    await vi.advanceTimersByTimeAsync(0);
    w.session.newDocument();
    expect(w.diskTexts).toEqual([
      'taken /a.md "disk"',
      'written /a.md "mine" from /a.md',
      'written /b.md "mine" from /a.md',
      'taken /b.md "theirs"',
      'taken null ""',
    ]);
  });

  it("ignores its own save's event that comes after the user typed again", async () => {
    const w = await opened();
    w.type('saved');
    await w.session.save();
    w.type('typed after the save');
    w.notices.clear();
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.notices.current).toBeNull();
    expect(w.session.externalChange).toBeNull();
    expect(w.editorText()).toBe('typed after the save');
  });

  it('reloads a clean document at once', async () => {
    const w = await opened();
    w.files.set('/a.md', 'theirs');
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.editorText()).toBe('theirs');
    expect(w.session.dirty).toBe(false);
    expect(w.notices.current?.text).toBe('文件已被外部修改，已自动重新载入');
  });

  it('offers a reload once for two identical outside edits of a dirty document', async () => {
    const w = await opened();
    w.type('mine');
    w.files.set('/a.md', 'theirs');
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    const first = w.notices.current;
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.notices.current).toBe(first);
    expect(w.session.externalChange).toEqual({ diskMarkdown: 'theirs', conflicts: [] });
    w.session.reloadFromDisk();
    expect(w.editorText()).toBe('theirs');
    expect(w.session.dirty).toBe(false);
    expect(w.notices.current?.text).toBe('已重新载入磁盘上的最新内容');
  });

  it('counts edits still waiting in the editor before judging an outside change', async () => {
    const w = await opened();
    w.type('typed just now', { reported: false });
    w.files.set('/a.md', 'theirs');
    w.emit('file-changed', '/a.md');
    await vi.advanceTimersByTimeAsync(0);
    expect(w.editorText()).toBe('typed just now');
    expect(w.session.externalChange).toEqual({ diskMarkdown: 'theirs', conflicts: [] });
  });

  it('keeps the document when the file is removed', async () => {
    const w = await opened();
    w.emit('file-removed', '/a.md');
    expect(w.notices.current).toMatchObject({ kind: 'error', text: '「a.md」已被外部删除，保存会重新创建该文件' });
    expect(w.session.path).toBe('/a.md');
    expect(w.session.watchedPath).toBeNull();
  });

  describe('merged block by block', () => {
    const BASE = 'one\n\ntwo\n\nthree\n';
    const changed = async (w: Awaited<ReturnType<typeof opened>>, disk: string) => {
      w.files.set('/a.md', disk);
      w.emit('file-changed', '/a.md');
      await vi.advanceTimersByTimeAsync(0);
    };

    it('a clean document takes the change and stays clean', async () => {
      const w = await opened(BASE, true);
      const opening = w.session.lastSavedAt;
      await vi.advanceTimersByTimeAsync(1000);
      await changed(w, 'one\n\nTWO\n\nthree\n');
      expect(w.session.lastSavedAt).toBeGreaterThan(opening!);
      expect(w.editorText()).toBe('one\n\nTWO\n\nthree\n');
      expect(w.session.dirty).toBe(false);
      expect(w.notices.current?.text).toBe('文件已被外部修改，已自动重新载入');
    });

    it('edits of different blocks are kept together, and the next save writes both', async () => {
      const w = await opened(BASE, true);
      w.type('ONE\n\ntwo\n\nthree\n');
      await changed(w, 'one\n\ntwo\n\nTHREE\n');
      expect(w.session.externalChange).toBeNull();
      expect(w.notices.current?.text).toBe(MERGED_INTO_EDITS);
      expect(w.session.dirty).toBe(true);
      await w.session.save();
      expect(w.files.get('/a.md')).toBe('ONE\n\ntwo\n\nTHREE\n');
    });

    it('autosave waits while the choice is open', async () => {
      const w = await opened('one\n\ntwo\n', true);
      w.settings.value.autosave.intervalMs = 2000;
      w.type('one\n\nmine\n');
      await changed(w, 'one\n\ntheirs\n');
      expect(w.session.externalChange?.conflicts).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(10000);
      expect(w.files.get('/a.md')).toBe('one\n\ntheirs\n');
      await w.session.dismissExternalChange();
      await vi.advanceTimersByTimeAsync(5000);
      expect(w.files.get('/a.md')).toBe('one\n\nmine\n');
    });

    it('a save while the choice is open keeps mine there and merges the rest', async () => {
      const w = await opened('a\n\nb\n\nc\n\nd\n', true);
      w.type('a\n\nmine\n\nc\n\nd\n');
      await changed(w, 'a\n\ntheirs\n\nc\n\nD\n');
      expect(w.session.externalChange?.conflicts).toHaveLength(1);
      expect(await w.session.save()).toBe(true);
      expect(w.files.get('/a.md')).toBe('a\n\nmine\n\nc\n\nD\n');
      expect(w.session.externalChange).toBeNull();
    });

    it.each([
      ['keeping mine', (w: Awaited<ReturnType<typeof opened>>) => w.session.dismissExternalChange(), 'one\n\nmine 2\n\nthree\n\nFOUR\n', KEPT_MINE],
      ['taking theirs', (w: Awaited<ReturnType<typeof opened>>) => w.session.reloadFromDisk(), 'one\n\ntheirs 2\n\nthree\n\nFOUR\n', RELOADED],
    ])('the same block changed on both sides is offered side by side; %s merges the rest', async (_, answer, result, notice) => {
      const w = await opened('one\n\ntwo\n\nthree\n\nfour\n', true);
      w.type('one\n\nmine 2\n\nthree\n\nfour\n');
      const disk = 'one\n\ntheirs 2\n\nthree\n\nFOUR\n';
      await changed(w, disk);
      expect(w.session.externalChange).toEqual({ diskMarkdown: disk, conflicts: [{ mine: 'mine 2', theirs: 'theirs 2' }] });
      expect(w.editorText()).toBe('one\n\nmine 2\n\nthree\n\nfour\n');
      await answer(w);
      expect(w.editorText()).toBe(result);
      expect(w.session.externalChange).toBeNull();
      expect(w.session.dirty).toBe(result !== disk);
      expect(w.notices.current?.text).toBe(notice);
    });
  });
});
