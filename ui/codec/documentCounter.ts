import type { DocumentStats } from './types';
import { documentStats } from './read/documentStats';
import type { DocumentWorkerLink } from './documentWorkerLink';

type Waiter = (stats: DocumentStats) => void;

/**
 * Counts words, characters and blocks of the document as it changes. Counting
 * a large document takes long, so it runs in the document worker where the
 * page can start one; otherwise in the page, after the current task. Only the latest text
 * matters: a count asked for while another runs waits, and every promise still
 * waiting is answered with the counts of the newest text.
 */
export class DocumentCounter {
  readonly #link: DocumentWorkerLink | null;
  #running = false;
  #queued: string | null = null;
  #counting: string | null = null;
  #waiting: Waiter[] = [];
  #nextId = 0;

  /** Counts through `link` (the worker the reader uses, so a count after a read parses nothing again). */
  constructor(link: DocumentWorkerLink | null = null) {
    this.#link = link;
    link?.onReply((reply) => {
      if (reply.kind === 'stats' && reply.id === this.#nextId) this.#finish(reply.stats);
    });
    // A count in a worker that was stopped is asked again of the next one.
    link?.onRestart(() => {
      if (!this.#running) return;
      this.#running = false;
      if (this.#queued === null) this.#queued = this.#counting;
      this.#next();
    });
  }

  count(text: string): Promise<DocumentStats> {
    return new Promise((resolve) => {
      this.#waiting.push(resolve);
      this.#queued = text;
      if (!this.#running) this.#next();
    });
  }

  dispose(): void {
    this.#queued = null;
  }

  #next(): void {
    const text = this.#queued;
    if (text === null) return;
    this.#queued = null;
    this.#counting = text;
    this.#running = true;
    const id = ++this.#nextId;
    if (this.#link?.post({ kind: 'count', id, text })) return;
    setTimeout(() => this.#finish(documentStats(text)), 0);
  }

  #finish(stats: DocumentStats): void {
    this.#running = false;
    if (this.#queued !== null) return this.#next();
    const waiting = this.#waiting;
    this.#waiting = [];
    for (const resolve of waiting) resolve(stats);
  }
}
