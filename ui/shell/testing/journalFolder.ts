// A stand-in for the host's journal folder, shared by the windows of a test:
// journals by id with their owner, as the host's locks keep them. A window
// that "dies" gives up what it owned, as a killed process drops its locks.
import { createHash } from 'node:crypto';
import type { JournalContent, JournalEntry, JournalHost } from '../UnsavedJournal.svelte';

interface Stored {
  path: string | null;
  baseHash: string | null;
  savedMs: number;
  text: string;
  owner: number | null;
}

export const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');

/** One window's host: its page may crash (the window stays), or the window may die. */
export type WindowJournalHost = JournalHost & { window: number; pageCrashed(): void; die(): void };

export class JournalFolder {
  readonly journals = new Map<string, Stored>();
  /** Every call the windows made, as "window command id". */
  readonly calls: string[] = [];
  #windows = 0;

  /** The host of one more window, reading files from `files`. */
  hostFor(files: Map<string, string>): WindowJournalHost {
    const window = ++this.#windows;
    let recovered = false;
    const owned = (id: string) => {
      const owner = this.journals.get(id)?.owner;
      if (owner !== undefined && owner !== null && owner !== window) throw `未保存修改的日志正由另一个窗口使用：${id}`;
    };
    const entry = (id: string, stored: Stored): JournalEntry => ({
      id,
      path: stored.path,
      baseHash: stored.baseHash,
      savedMs: stored.savedMs,
      disk: stored.path === null ? 'untitled' : !files.has(stored.path) ? 'missing' : sha256(files.get(stored.path)!) === stored.baseHash ? 'same' : 'changed',
      ownedHere: stored.owner === window,
    });
    return {
      window,
      pageCrashed: () => void (recovered = true),
      die: () => {
        for (const stored of this.journals.values()) if (stored.owner === window) stored.owner = null;
      },
      writeJournal: async (id, path, baseHash, text) => {
        this.calls.push(`${window} write ${id}`);
        owned(id);
        this.journals.set(id, { path, baseHash, text, savedMs: Date.now(), owner: window });
      },
      removeJournal: async (id) => {
        this.calls.push(`${window} remove ${id}`);
        owned(id);
        this.journals.delete(id);
      },
      listJournals: async () =>
        [...this.journals]
          .filter(([, stored]) => stored.owner === null || stored.owner === window)
          .map(([id, stored]) => entry(id, stored))
          .sort((a, b) => b.savedMs - a.savedMs),
      readJournal: async (id): Promise<JournalContent> => {
        const stored = this.journals.get(id);
        if (!stored) throw `未保存修改的日志已不存在：${id}`;
        owned(id);
        stored.owner = window;
        return { ...entry(id, stored), text: stored.text };
      },
      takePageRecovery: async () => {
        const answer = recovered;
        recovered = false;
        return answer;
      },
      readFile: async (path) => {
        const text = files.get(path);
        if (text === undefined) throw `无法读取文件 ${path}: No such file or directory`;
        return text;
      },
      fingerprint: async (text) => sha256(text),
    };
  }
}
