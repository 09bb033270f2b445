// The session's answer to changes that other programs make to the open
// file: a clean document takes the disk's text at once, a dirty one is
// offered the choice, and a removed file is reported and kept.
import { baseName, samePath } from '../paths';
import type { NoticeSink } from '../Notices.svelte';
import { splitByteOrderMark } from './documentText';
import type { FileWatch } from './FileWatch';
import type { SessionHost } from './sessionDeps';

export interface ExternalChange {
  diskMarkdown: string;
}

/** The document as the answer reads it. */
export interface WatchedDocument {
  readonly path: string | null;
  readonly markdown: string;
  readonly dirty: boolean;
}

/** What the answer does to the document. */
export interface WatchedDocumentChanges {
  /** Pushes edits still waiting in the editor to the document. */
  flushEditor(): void;
  /** Takes the disk's text as the clean document, with its byte-order mark (null: the one kept). */
  takeDiskText(text: string, byteOrderMark: string | null): void;
  /** Keeps the disk's byte-order mark for the next write. */
  keepByteOrderMark(byteOrderMark: string): void;
}

export class OutsideChanges {
  /** The disk's text while the user has unsaved edits and has not chosen yet. */
  pending = $state<ExternalChange | null>(null);
  readonly #doc: WatchedDocument;
  readonly #change: WatchedDocumentChanges;
  readonly #host: Pick<SessionHost, 'readFile' | 'listen'>;
  readonly #notices: NoticeSink;
  readonly #watch: FileWatch;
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
    let disk: { mark: string; body: string };
    try {
      disk = splitByteOrderMark(await this.#host.readFile(path));
    } catch {
      console.error('读取外部修改失败');
      return;
    }
    if (!samePath(openPath, doc.path)) return;
    // Edits still waiting in the editor's pause count as edits: judge clean
    // or dirty only after they have reached the session. The session's own
    // writes end here too, as text equal to its own.
    this.#change.flushEditor();
    if (disk.body === doc.markdown) return;
    if (!doc.dirty) {
      this.#change.takeDiskText(disk.body, disk.mark);
      this.#notices.info('文件已被外部修改，已自动重新载入');
      return;
    }
    this.#change.keepByteOrderMark(disk.mark);
    if (this.pending?.diskMarkdown === disk.body) return;
    this.pending = { diskMarkdown: disk.body };
    this.#notices.info('文件已被外部修改，是否重新载入？');
  }

  removed(path: string): void {
    if (!samePath(path, this.#doc.path)) return;
    this.#watch.forget();
    this.#notices.error(`「${baseName(path)}」已被外部删除，保存会重新创建该文件`);
  }

  /** Takes the pending disk text. */
  reload(): void {
    const change = this.pending;
    if (!change) return;
    this.#change.takeDiskText(change.diskMarkdown, null);
    this.#notices.info('已重新载入磁盘上的最新内容');
  }

  /** Keeps the editor's text; the next save overwrites the disk. */
  dismiss(): void {
    this.pending = null;
    this.#notices.info('已保留当前编辑内容，保存时将覆盖磁盘文件');
  }
}
