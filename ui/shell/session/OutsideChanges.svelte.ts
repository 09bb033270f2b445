// The session's answer to changes that other programs make to the open
// file. The change is merged block by block: a clean document takes it as
// one undoable edit, and a dirty one too when the user's edits and the
// other program's touch different blocks. Only where both changed the same
// blocks is the user offered the choice, with the two versions side by side.
// Where no block-by-block merge is possible (the file is still being read,
// the texts are too far apart), a clean document takes the disk's text whole
// and a dirty one is offered the reload. A removed file is reported and kept.
import type { MergeConflict } from '../../codec/compare/outsideMerge';
import type { MergeChoice, OutsideMerge } from '../../editor/outsideMerge';
import { baseName, samePath } from '../paths';
import type { NoticeSink } from '../Notices.svelte';
import { splitByteOrderMark } from './documentText';
import type { FileWatch } from './FileWatch';
import type { SessionHost } from './sessionDeps';

export interface ExternalChange {
  diskMarkdown: string;
  /** The places both sides changed; none when the change could only be offered whole. */
  conflicts: MergeConflict[];
}

export const MERGED_INTO_EDITS = '文件已被外部修改，已与未保存的修改合并';
export const KEPT_MINE = '已保留当前编辑内容，保存时将覆盖磁盘文件';
export const TOOK_THEIRS = '已采用磁盘上的版本，其余未保存的修改仍在';
export const RELOADED = '已重新载入磁盘上的最新内容';

/** A merge planned while the user kept typing is planned again, this many times at most. */
const MERGE_ATTEMPTS = 3;

/** The document as the answer reads it. */
export interface WatchedDocument {
  readonly path: string | null;
  readonly markdown: string;
  readonly dirty: boolean;
  /** The file's whole text as last read or written; null for an untitled document. */
  readonly diskText: string | null;
}

/** What the answer does to the document. */
export interface WatchedDocumentChanges {
  /** Pushes edits still waiting in the editor to the document. */
  flushEditor(): void;
  /** Takes the disk's text as the clean document, with its byte-order mark (null: the one kept). */
  takeDiskText(text: string, byteOrderMark: string | null): void;
  /** Keeps the disk's byte-order mark for the next write. */
  keepByteOrderMark(byteOrderMark: string): void;
  /** Merges the disk's text into the document block by block; when merged, the disk's text is the document's new base. */
  mergeDiskText(text: string, byteOrderMark: string, choice: MergeChoice): Promise<OutsideMerge>;
}

export class OutsideChanges {
  /** The disk's text while the user has unsaved edits and has not chosen yet. */
  pending = $state<ExternalChange | null>(null);
  readonly #doc: WatchedDocument;
  readonly #change: WatchedDocumentChanges;
  readonly #host: Pick<SessionHost, 'readFile' | 'listen'>;
  readonly #notices: NoticeSink;
  readonly #watch: FileWatch;
  #pendingMark = '';
  #stops: (() => void)[] | null = null;

  constructor(
    doc: WatchedDocument,
    change: WatchedDocumentChanges,
    host: Pick<SessionHost, 'readFile' | 'listen'>,
    notices: NoticeSink,
    watch: FileWatch,
  ) {
    this.#doc = doc;
    this.#change = change;
    this.#host = host;
    this.#notices = notices;
    this.#watch = watch;
  }

  /** Subscribes to the host's file events; once. */
  start(): void {
    if (this.#stops) return;
    const stops: (() => void)[] = (this.#stops = []);
    const subscribe = (event: string, handler: (path: string) => unknown) =>
      this.#host
        .listen<{ path: string }>(event, (payload) => void handler(payload.path))
        .then((stop) => (this.#stops === stops ? stops.push(stop) : stop()))
        .catch(() => console.error(`监听 ${event} 失败`));
    subscribe('file-changed', (path) => this.changed(path));
    subscribe('file-removed', (path) => this.removed(path));
  }

  stop(): void {
    for (const stop of this.#stops ?? []) stop();
    this.#stops = null;
  }

  async changed(path: string): Promise<void> {
    const doc = this.#doc;
    if (!samePath(path, doc.path)) return;
    const openPath = doc.path;
    let whole: string;
    try {
      whole = await this.#host.readFile(path);
    } catch {
      console.error('读取外部修改失败');
      return;
    }
    // The file as the session last wrote or read it: its own save, whose
    // event may come after the user has typed again.
    if (whole === doc.diskText) return;
    const disk = splitByteOrderMark(whole);
    for (let attempt = 0; attempt < MERGE_ATTEMPTS; attempt++) {
      if (!samePath(openPath, doc.path)) return;
      // Edits still waiting in the editor's pause count as edits: judge clean
      // or dirty only after they have reached the session. The session's own
      // writes end here too, as text equal to its own.
      this.#change.flushEditor();
      if (disk.body === doc.markdown) return;
      const dirty = doc.dirty;
      const merged = await this.#change.mergeDiskText(disk.body, disk.mark, 'ask');
      if (!samePath(openPath, doc.path)) return;
      if (merged.kind === 'stale') continue;
      if (merged.kind === 'merged') {
        this.pending = null;
        this.#notices.info(dirty ? MERGED_INTO_EDITS : '文件已被外部修改，已自动重新载入');
        return;
      }
      if (merged.kind === 'conflict') return this.#offer(disk, merged.conflicts);
      break;
    }
    if (!doc.dirty) {
      this.#change.takeDiskText(disk.body, disk.mark);
      this.#notices.info('文件已被外部修改，已自动重新载入');
      return;
    }
    this.#offer(disk, []);
  }

  #offer(disk: { mark: string; body: string }, conflicts: MergeConflict[]): void {
    this.#change.keepByteOrderMark(disk.mark);
    this.#pendingMark = disk.mark;
    if (this.pending?.diskMarkdown === disk.body) return;
    this.pending = { diskMarkdown: disk.body, conflicts };
    this.#notices.info('文件已被外部修改，是否重新载入？');
  }

  removed(path: string): void {
    if (!samePath(path, this.#doc.path)) return;
    this.#watch.forget();
    this.#notices.error(`「${baseName(path)}」已被外部删除，保存会重新创建该文件`);
  }

  /** Takes the disk's version: of the places both changed when there are such, else of the whole file. */
  async reload(): Promise<void> {
    const change = this.pending;
    if (!change) return;
    if (change.conflicts.length > 0 && (await this.#settle(change, 'theirs'))) {
      this.#notices.info(this.#doc.dirty ? TOOK_THEIRS : RELOADED);
      return;
    }
    if (this.pending !== change) return;
    this.#change.takeDiskText(change.diskMarkdown, null);
    this.#notices.info(RELOADED);
  }

  /** Keeps the editor's version: of the places both changed (the rest of the change is merged), else of the whole file. */
  async dismiss(): Promise<void> {
    const change = this.pending;
    if (!change) return;
    if (change.conflicts.length > 0) await this.#settle(change, 'mine');
    if (this.pending === change) this.pending = null;
    this.#notices.info(KEPT_MINE);
  }

  /** Merges the pending change with `choice` for the places both changed; whether it was merged. */
  async #settle(change: ExternalChange, choice: 'mine' | 'theirs'): Promise<boolean> {
    for (let attempt = 0; attempt < MERGE_ATTEMPTS; attempt++) {
      this.#change.flushEditor();
      const merged = await this.#change.mergeDiskText(change.diskMarkdown, this.#pendingMark, choice);
      if (merged.kind !== 'stale') return merged.kind === 'merged';
    }
    return false;
  }
}
