import type { DocumentStats } from './types';
import { documentStats } from './read/documentStats';
import { startWorker } from './startWorker';

type Waiter = (stats: DocumentStats) => void;

/**
 * Counts words, characters and blocks of the document as it changes. Counting
 * a large document takes long, so it runs in a worker where the page can start
 * one; otherwise in the page, after the current task. Only the latest text
 * matters: a count asked for while another runs waits, and every promise still
 * waiting is answered with the counts of the newest text.
 */
export class DocumentCounter {
  #worker: Worker | null = null;
  #workerFailed = false;
  #running = false;
  #queued: string | null = null;
  #counting: string | null = null;
  #waiting: Waiter[] = [];

  count(text: string): Promise<DocumentStats> {
    return new Promise((resolve) => {
      this.#waiting.push(resolve);
      this.#queued = text;
      if (!this.#running) this.#next();
    });
  }

  dispose(): void {
    this.#worker?.terminate();
    this.#worker = null;
  }

  #next(): void {
    const text = this.#queued;
    if (text === null) return;
    this.#queued = null;
    this.#counting = text;
    this.#running = true;
    const worker = this.#ensureWorker();
    if (worker) worker.postMessage({ id: 0, text });
    else setTimeout(() => this.#finish(documentStats(text)), 0);
  }

  #finish(stats: DocumentStats): void {
    this.#running = false;
    if (this.#queued !== null) return this.#next();
    const waiting = this.#waiting;
    this.#waiting = [];
    for (const resolve of waiting) resolve(stats);
  }

  #ensureWorker(): Worker | null {
    if (this.#worker || this.#workerFailed) return this.#worker;
    this.#worker = startWorker<{ stats: DocumentStats }>(
      () => new Worker(new URL('./countWorker.ts', import.meta.url), { type: 'module' }),
      (reply) => this.#finish(reply.stats),
      (reason) => this.#fallBack(reason),
    );
    this.#workerFailed = this.#worker === null;
    return this.#worker;
  }

  /** Counts in the page from now on; the text being counted is counted again there. */
  #fallBack(reason: unknown): void {
    console.error('[quirevale] counting in a worker failed; counting in the page', reason);
    this.#worker?.terminate();
    this.#worker = null;
    this.#workerFailed = true;
    if (this.#running) {
      this.#running = false;
      if (this.#queued === null) this.#queued = this.#counting;
      this.#next();
    }
  }
}
