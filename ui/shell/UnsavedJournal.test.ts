// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { CloseGuard } from './CloseGuard.svelte';
import { JournalFolder, sha256 } from './testing/journalFolder';
import { makeWorld, useWorldClock } from './testing/pageWorld';
import { JOURNAL_PAUSE_MS } from './UnsavedJournal.svelte';

useWorldClock();

type World = ReturnType<typeof makeWorld>;

/** The editor's push reaches the session and the journal's pause passes. */
async function pause(w: World, ms = JOURNAL_PAUSE_MS) {
  flushSync();
  await vi.advanceTimersByTimeAsync(ms);
  await w.journal.settled();
}

async function openWith(w: World, path: string, text: string) {
  w.files.set(path, text);
  await w.session.open(path);
  await pause(w);
}

describe('the journal of unsaved edits', () => {
  it('is written a pause after the last push, with the path and the fingerprint of the file text', async () => {
    const w = makeWorld();
    await openWith(w, '/docs/a.md', '# A\n');
    w.type('# A\n\n草稿一');
    await pause(w, JOURNAL_PAUSE_MS - 1);
    w.type('# A\n\n草稿二');
    await pause(w, JOURNAL_PAUSE_MS - 1);
    expect(w.journalFolder.journals.size).toBe(0);
    await pause(w, 1);
    expect([...w.journalFolder.journals.values()]).toEqual([
      { path: '/docs/a.md', baseHash: sha256('# A\n'), savedMs: Date.now(), text: '# A\n\n草稿二', owner: 1 },
    ]);
    expect(w.files.get('/docs/a.md')).toBe('# A\n');
  });

  it('is never written for a clean document', async () => {
    const w = makeWorld();
    await openWith(w, '/a.md', 'a\n');
    w.type('a\n');
    w.session.newDocument();
    await pause(w, 10 * JOURNAL_PAUSE_MS);
    expect(w.journalFolder.calls).toEqual([]);
  });

  it('fingerprints the file with its byte-order mark, as the disk holds it', async () => {
    const w = makeWorld();
    await openWith(w, '/bom.md', '\uFEFFtext\n');
    w.type('text, edited\n');
    await pause(w);
    expect([...w.journalFolder.journals.values()][0].baseHash).toBe(sha256('\uFEFFtext\n'));
  });

  const endings: [string, (w: World) => Promise<unknown>][] = [
    ['saving', (w) => w.session.save()],
    ['opening another file instead', (w) => w.session.open('/other.md')],
    ['starting a new document instead', async (w) => w.session.newDocument()],
    [
      'closing without saving',
      async (w) => {
        const guard = new CloseGuard(w.session, () => w.journal.discard());
        const closing = guard.confirmClose();
        guard.choose('discard');
        expect(await closing).toBe(true);
      },
    ],
  ];
  it.each(endings)('is removed on %s', async (_name, end) => {
    const w = makeWorld();
    w.files.set('/other.md', 'other\n');
    await openWith(w, '/a.md', 'a\n');
    w.type('a, edited\n');
    await pause(w);
    expect(w.journalFolder.journals.size).toBe(1);
    await end(w);
    await pause(w);
    expect(w.journalFolder.journals.size).toBe(0);
  });

  it('keeps two windows apart: two documents, two journals, neither offered to the other', async () => {
    const files = new Map<string, string>();
    const journals = new JournalFolder();
    const one = makeWorld({ files, journals });
    const two = makeWorld({ files, journals });
    await openWith(one, '/a.md', 'a\n');
    two.session.newDocument();
    one.type('a, from one\n');
    two.type('untitled, from two\n');
    await pause(one);
    await pause(two);
    expect(one.journal.id).not.toBe(two.journal.id);
    expect(journals.journals.get(one.journal.id)?.text).toBe('a, from one\n');
    expect(journals.journals.get(two.journal.id)?.text).toBe('untitled, from two\n');

    const three = makeWorld({ files, journals });
    three.session.newDocument();
    await three.journal.recover(null);
    expect(three.journal.offer).toBeNull();
  });
});

describe('offering journals back', () => {
  /** A window typed into `path` (or an untitled draft), paused, and was killed. */
  async function killedWhileDirty(files: Map<string, string>, journals: JournalFolder, path: string | null, text: string) {
    const w = makeWorld({ files, journals });
    if (path) await openWith(w, path, files.get(path)!);
    else w.session.newDocument();
    w.type(text);
    await pause(w);
    w.die();
  }

  it('offers the opened file\'s journal; restoring makes it dirty and leaves the disk alone until saved', async () => {
    const files = new Map([['/a.md', 'a\n']]);
    const journals = new JournalFolder();
    await killedWhileDirty(files, journals, '/a.md', 'a, typed before the crash\n');
    const w = makeWorld({ files, journals });
    await w.session.open('/a.md');
    await w.journal.recover('/a.md');
    expect(w.journal.offer?.entry).toMatchObject({ path: '/a.md', disk: 'same', ownedHere: false });

    await w.journal.restore();
    flushSync();
    expect(w.journal.offer).toBeNull();
    expect(w.session.markdown).toBe('a, typed before the crash\n');
    expect(w.editorText()).toBe('a, typed before the crash\n');
    expect(w.session.dirty).toBe(true);
    expect(w.title.lastTitle).toBe('● a — Quirevale / 砚舟');
    expect(files.get('/a.md')).toBe('a\n');
    expect(w.notices.current?.text).toBe('已恢复未保存的修改');

    await w.session.save();
    await pause(w);
    expect(files.get('/a.md')).toBe('a, typed before the crash\n');
    expect(journals.journals.size).toBe(0);
  });

  it('leaves restored text to the user\'s own save: autosave waits for the next edit', async () => {
    const files = new Map([['/a.md', 'a\n']]);
    const journals = new JournalFolder();
    await killedWhileDirty(files, journals, '/a.md', 'a, restored\n');
    const w = makeWorld({ files, journals });
    w.session.start();
    await w.session.open('/a.md');
    await w.journal.recover('/a.md');
    await w.journal.restore();
    await pause(w, 3 * w.settings.value.autosave.intervalMs);
    expect(files.get('/a.md')).toBe('a\n');
    w.type('a, restored and edited\n');
    await pause(w, 2 * w.settings.value.autosave.intervalMs);
    expect(files.get('/a.md')).toBe('a, restored and edited\n');
  });

  it('says when the file changed on disk since, shows the difference and keeps both reachable', async () => {
    const files = new Map([['/a.md', 'one\ntwo\n']]);
    const journals = new JournalFolder();
    await killedWhileDirty(files, journals, '/a.md', 'one\ntwo, typed\n');
    files.set('/a.md', 'one\ntwo\nthree, from another program\n');
    const w = makeWorld({ files, journals });
    await w.session.open('/a.md');
    await w.journal.recover('/a.md');
    expect(w.journal.offer?.entry.disk).toBe('changed');

    await w.journal.showDifference();
    expect(w.journal.offer).toMatchObject({
      showingDifference: true,
      diskText: 'one\ntwo\nthree, from another program\n',
      journalText: 'one\ntwo, typed\n',
    });
    await w.journal.restore();
    expect(w.session.markdown).toBe('one\ntwo, typed\n');
    expect(files.get('/a.md')).toBe('one\ntwo\nthree, from another program\n');
    expect(w.notices.current?.text).toBe('已恢复未保存的修改；磁盘上的文件在此之后被改动过，保存前它保持不变');

    w.type('one\ntwo, typed\nmore\n');
    await pause(w);
    const rewritten = journals.journals.get(w.journal.id)!;
    expect(rewritten.baseHash).toBe(sha256('one\ntwo\n'));
    expect(journals.journals.size).toBe(1);
  });

  it('offers each journal in turn with no file; discarding removes it and shows the next', async () => {
    const files = new Map([['/b.md', 'b\n']]);
    const journals = new JournalFolder();
    await killedWhileDirty(files, journals, null, 'draft one\n');
    vi.advanceTimersByTime(5000);
    await killedWhileDirty(files, journals, '/b.md', 'b, typed\n');
    const w = makeWorld({ files, journals });
    w.session.newDocument();
    await w.journal.recover(null);
    expect(w.journal.offer?.entry.path).toBe('/b.md');
    await w.journal.discardOffer();
    expect(journals.journals.size).toBe(1);
    expect(w.journal.offer?.entry).toMatchObject({ path: null, disk: 'untitled' });

    await w.journal.restore();
    expect(w.session.path).toBeNull();
    expect(w.session.markdown).toBe('draft one\n');
    expect(w.session.dirty).toBe(true);
  });

  it('with a file opened, offers only that file\'s journals', async () => {
    const files = new Map([
      ['/a.md', 'a\n'],
      ['/b.md', 'b\n'],
    ]);
    const journals = new JournalFolder();
    await killedWhileDirty(files, journals, '/b.md', 'b, typed\n');
    await killedWhileDirty(files, journals, '/a.md', 'a, typed\n');
    const w = makeWorld({ files, journals });
    await w.session.open('/a.md');
    await w.journal.recover('/a.md');
    expect(w.journal.offer?.entry.path).toBe('/a.md');
    await w.journal.discardOffer();
    expect(w.journal.offer).toBeNull();
    expect([...journals.journals.values()].map((j) => j.path)).toEqual(['/b.md']);
  });

  it('opens the journal\'s file when restoring without one open', async () => {
    const files = new Map([['/c.md', 'c\n']]);
    const journals = new JournalFolder();
    await killedWhileDirty(files, journals, '/c.md', 'c, typed\n');
    const w = makeWorld({ files, journals });
    w.session.newDocument();
    await w.journal.recover(null);
    await w.journal.restore();
    expect(w.session.path).toBe('/c.md');
    expect(w.session.markdown).toBe('c, typed\n');
    expect(w.session.diskText).toBe('c\n');
    expect(w.session.dirty).toBe(true);
  });

  it('after the page itself crashed, restores this window\'s journal at once without asking', async () => {
    const files = new Map([['/a.md', 'a\n']]);
    const journals = new JournalFolder();
    const before = makeWorld({ files, journals });
    await openWith(before, '/a.md', 'a\n');
    before.type('a, typed\n');
    await pause(before);
    before.journal.stop();
    before.journalHost.pageCrashed();

    const after = makeWorld({ files, journals, journalHost: before.journalHost });
    after.session.newDocument();
    await after.journal.recover(null);
    expect(after.journal.offer).toBeNull();
    expect(after.session.path).toBe('/a.md');
    expect(after.session.markdown).toBe('a, typed\n');
    expect(after.session.dirty).toBe(true);
    expect(after.notices.current?.text).toBe('页面意外结束后已重新载入，未保存的修改已恢复');
    expect(after.journal.id).toBe(before.journal.id);
  });
});
