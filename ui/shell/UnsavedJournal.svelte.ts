// The journal of unsaved edits: while the document is dirty, its text goes
// to the host's per-user journal a pause after the editor's last push, so a
// crash loses at most that pause. It is removed once the document is clean
// again (saved, reverted, or replaced) or its edits are thrown away on
// close. At start-up it offers the journals an earlier run left behind, and
// after the page's own crash it restores this window's journal at once.
import { untrack } from 'svelte';
import type { JournalContent, JournalEntry } from '../host/commands';
import { errorText } from '../host/failures';
import type { NoticeSink } from './Notices.svelte';
import { samePath } from './paths';

export type { JournalContent, JournalEntry } from '../host/commands';

/** What the user is told, and the console says, after the page's own crash. */
export const PAGE_RECOVERED = '页面意外结束后已重新载入，未保存的修改已恢复';

/** The pause after the last push before the journal is written. */
export const JOURNAL_PAUSE_MS = 1000;

export interface JournalHost {
  writeJournal(id: string, path: string | null, baseHash: string | null, text: string): Promise<void>;
  removeJournal(id: string): Promise<void>;
  listJournals(): Promise<JournalEntry[]>;
  readJournal(id: string): Promise<JournalContent>;
  takePageRecovery(): Promise<boolean>;
  readFile(path: string): Promise<string>;
  /** SHA-256 of the text's UTF-8 bytes in lower-case hexadecimal: the host's content hash. */
  fingerprint(text: string): Promise<string | null>;
}

/** What the journal follows and restores of the document session. */
export interface JournalDocument {
  readonly path: string | null;
  readonly markdown: string;
  readonly dirty: boolean;
  readonly diskText: string | null;
  applyLoaded(path: string, loaded: string): void;
  takeUnsaved(path: string | null, text: string): void;
}

/** A journal offered back, and what the dialog shows of it. */
export interface JournalOffer {
  entry: JournalEntry;
  /** The file's text on disk, read for the difference; null until asked or when there is no file. */
  diskText: string | null;
  journalText: string | null;
  showingDifference: boolean;
  busy: boolean;
}

/** A fresh journal id: 32 lower-case hexadecimal digits from random bytes. */
export function newJournalId(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The page's fingerprint: SHA-256 through the web view's own crypto; null where it has none. */
export async function sha256Hex(text: string): Promise<string | null> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return null;
  const digest = await subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

export class UnsavedJournal {
  /** The journal this window writes. Taking over a restored journal adopts its id. */
  id: string;
  /** The journal being offered back, or null. */
  offer = $state<JournalOffer | null>(null);

  readonly #doc: JournalDocument;
  readonly #host: JournalHost;
  readonly #notices: NoticeSink;
  #stop: (() => void) | null = null;
  #timer: ReturnType<typeof setTimeout> | null = null;
  // Writes and removals run one after the other, in the order they were asked.
  #queue: Promise<void> = Promise.resolve();
  #written = false;
  // The fingerprint of the text the edits started from, kept per disk text.
  #hashedText: string | null = null;
  #hash: string | null = null;
  // Offers still waiting their turn after the one shown.
  #waiting: JournalEntry[] = [];

  constructor(doc: JournalDocument, host: JournalHost, notices: NoticeSink, id = newJournalId()) {
    this.#doc = doc;
    this.#host = host;
    this.#notices = notices;
    this.id = id;
  }

  /** Follows the document's pushes until `stop`. */
  start(): void {
    this.#stop ??= $effect.root(() => {
      $effect(() => {
        const dirty = this.#doc.dirty;
        void this.#doc.markdown;
        void this.#doc.path;
        untrack(() => (dirty ? this.#schedule() : this.#cleared()));
      });
    });
  }

  stop(): void {
    this.#stop?.();
    this.#stop = null;
    this.#cancelTimer();
  }

  /** Everything asked of the host so far has been done. */
  settled(): Promise<void> {
    return this.#queue;
  }

  /** The edits are thrown away (closing without saving): the journal goes now. */
  async discard(): Promise<void> {
    this.#cancelTimer();
    this.#enqueue(() => this.#remove());
    await this.#queue;
  }

  /**
   * At start-up: after a crash of the page, restores this window's journal
   * at once; otherwise offers the journals left by runs that did not close
   * cleanly: those of `openedPath`, or with no file all of them, each in turn.
   */
  async recover(openedPath: string | null): Promise<void> {
    let entries: JournalEntry[];
    let recovered = false;
    try {
      recovered = await this.#host.takePageRecovery();
      entries = await this.#host.listJournals();
    } catch (error) {
      console.error('[quirevale] 读取未保存修改的日志失败：', errorText(error));
      return;
    }
    const own = entries.find((entry) => entry.ownedHere);
    if (recovered) {
      if (own) await this.#restoreAtOnce(own);
      return;
    }
    const left = entries.filter((entry) => !entry.ownedHere);
    // Two windows on one file leave two journals: each is offered in turn.
    this.#waiting = openedPath ? left.filter((entry) => samePath(entry.path, openedPath)) : left;
    this.#offerNext();
  }

  /** Shows the difference between the file on disk and the journal's text. */
  async showDifference(): Promise<void> {
    const offer = this.offer;
    if (!offer || offer.busy) return;
    offer.busy = true;
    try {
      const content = await this.#host.readJournal(offer.entry.id);
      offer.journalText = content.text;
      offer.diskText =
        content.path && content.disk !== 'missing' ? await this.#host.readFile(content.path).catch(() => '') : '';
      offer.showingDifference = true;
    } catch (error) {
      this.#notices.error(`读取未保存的修改失败：${errorText(error)}`);
    } finally {
      offer.busy = false;
    }
  }

  /** Takes the offered journal's text into the editor, unsaved; the file stays as it is. */
  async restore(): Promise<void> {
    const offer = this.offer;
    if (!offer || offer.busy) return;
    offer.busy = true;
    try {
      await this.#take(offer.entry);
      this.offer = null;
      this.#waiting = [];
      this.#notices.info(
        offer.entry.disk === 'changed'
          ? '已恢复未保存的修改；磁盘上的文件在此之后被改动过，保存前它保持不变'
          : '已恢复未保存的修改',
      );
    } catch (error) {
      offer.busy = false;
      this.#notices.error(`恢复未保存的修改失败：${errorText(error)}`);
    }
  }

  /** Throws the offered journal away and offers the next. */
  async discardOffer(): Promise<void> {
    const offer = this.offer;
    if (!offer || offer.busy) return;
    offer.busy = true;
    try {
      await this.#host.removeJournal(offer.entry.id);
    } catch (error) {
      this.#notices.error(`删除未保存的修改失败：${errorText(error)}`);
    }
    this.offer = null;
    this.#offerNext();
  }

  /** Keeps the journal for a later start and offers the next. */
  postpone(): void {
    if (this.offer?.busy) return;
    this.offer = null;
    this.#offerNext();
  }

  #offerNext(): void {
    const next = this.#waiting.shift();
    this.offer = next
      ? { entry: next, diskText: null, journalText: null, showingDifference: false, busy: false }
      : null;
  }

  async #restoreAtOnce(entry: JournalEntry): Promise<void> {
    try {
      await this.#take(entry);
      this.#notices.info(PAGE_RECOVERED);
      console.warn(`[quirevale] ${PAGE_RECOVERED}`);
    } catch (error) {
      this.#notices.error(`恢复未保存的修改失败：${errorText(error)}`);
    }
  }

  async #take(entry: JournalEntry): Promise<void> {
    const content = await this.#host.readJournal(entry.id);
    if (content.path && content.disk !== 'missing' && !samePath(content.path, this.#doc.path))
      this.#doc.applyLoaded(content.path, await this.#host.readFile(content.path));
    this.#cancelTimer();
    // This window now owns that journal: later pauses rewrite it, and it
    // keeps saying which file text its edits started from.
    this.id = content.id;
    this.#written = true;
    this.#hashedText = this.#doc.diskText;
    this.#hash = content.baseHash;
    this.#doc.takeUnsaved(content.path, content.text);
  }

  #schedule(): void {
    this.#cancelTimer();
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#enqueue(() => this.#write());
    }, JOURNAL_PAUSE_MS);
  }

  #cleared(): void {
    this.#cancelTimer();
    if (this.#written) this.#enqueue(() => this.#remove());
  }

  #cancelTimer(): void {
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
  }

  #enqueue(step: () => Promise<void>): void {
    this.#queue = this.#queue.then(step).catch((error) => {
      console.error('[quirevale] 未保存修改的日志：', errorText(error));
    });
  }

  async #write(): Promise<void> {
    if (!this.#doc.dirty) return;
    const baseHash = await this.#baseHash();
    // The document may have been saved while the fingerprint was taken.
    if (!this.#doc.dirty) return;
    this.#written = true;
    await this.#host.writeJournal(this.id, this.#doc.path, baseHash, this.#doc.markdown);
  }

  async #remove(): Promise<void> {
    if (!this.#written) return;
    this.#written = false;
    await this.#host.removeJournal(this.id);
  }

  async #baseHash(): Promise<string | null> {
    const text = this.#doc.diskText;
    if (text === null) return null;
    if (text !== this.#hashedText) {
      this.#hash = await this.#host.fingerprint(text);
      this.#hashedText = text;
    }
    return this.#hash;
  }
}
