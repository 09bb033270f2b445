import { markdownToDocument } from './read/markdownToDocument';
import type { ParseResult } from './types';

/**
 * Reads Markdown into the block document. Answers nothing when the text could
 * not be read within the reader's time limit; never rejects.
 */
export interface DocumentReader {
  read(text: string): Promise<ParseResult | null>;
  dispose(): void;
}

/**
 * How long a read may take: pathological text (thousands of nested markers on
 * one line) takes the parser minutes, ordinary text a few seconds per
 * megabyte on a slow machine.
 */
export function readTimeLimitMs(length: number): number {
  return 15_000 + Math.round(length * 0.015);
}

interface Pending {
  id: number;
  text: string;
  resolve: (result: ParseResult | null) => void;
  timer: ReturnType<typeof setTimeout>;
}

/**
 * Reads in a worker, so the page stays responsive while a large file is
 * parsed; in the page where no worker can start. Only the newest read runs: a
 * read asked for while another runs stops that one, which answers nothing. A
 * read over its time limit stops the worker and answers nothing.
 */
export class WorkerDocumentReader implements DocumentReader {
  #worker: Worker | null = null;
  #workerFailed = false;
  #pending: Pending | null = null;
  #nextId = 0;
  readonly #timeLimit: (length: number) => number;

  constructor(timeLimit: (length: number) => number = readTimeLimitMs) {
    this.#timeLimit = timeLimit;
  }

  read(text: string): Promise<ParseResult | null> {
    this.#stop(null);
    const worker = this.#ensureWorker();
    if (!worker) return Promise.resolve(readInPage(text));
    return new Promise((resolve) => {
      const id = ++this.#nextId;
      const timer = setTimeout(() => this.#stop(null), this.#timeLimit(text.length));
      this.#pending = { id, text, resolve, timer };
      worker.postMessage({ id, text });
    });
  }

  dispose(): void {
    this.#stop(null);
  }

  /** Ends the running read with `result`; a worker still busy with it is stopped. */
  #stop(result: ParseResult | null): void {
    const pending = this.#pending;
    if (!pending) return;
    this.#pending = null;
    clearTimeout(pending.timer);
    if (result === null) {
      this.#worker?.terminate();
      this.#worker = null;
    }
    pending.resolve(result);
  }

  #ensureWorker(): Worker | null {
    if (this.#worker || this.#workerFailed) return this.#worker;
    if (typeof Worker === 'undefined') {
      this.#workerFailed = true;
      return null;
    }
    try {
      const worker = new Worker(new URL('./readWorker.ts', import.meta.url), { type: 'module' });
      worker.onmessage = (event: MessageEvent<{ id: number; json: string }>) => {
        if (this.#pending?.id !== event.data.id) return;
        this.#stop(JSON.parse(event.data.json) as ParseResult);
      };
      worker.onerror = (event) => this.#fallBack(event);
      this.#worker = worker;
      return worker;
    } catch (error) {
      this.#fallBack(error);
      return null;
    }
  }

  /** Reads in the page from now on; the read that was running is read there. */
  #fallBack(reason: unknown): void {
    console.error('[quirevale] reading in a worker failed; reading in the page', reason);
    this.#worker?.terminate();
    this.#worker = null;
    this.#workerFailed = true;
    const pending = this.#pending;
    if (!pending) return;
    this.#pending = null;
    clearTimeout(pending.timer);
    pending.resolve(readInPage(pending.text));
  }
}

function readInPage(text: string): ParseResult | null {
  try {
    return markdownToDocument(text);
  } catch (error) {
    console.error('[quirevale] reading failed', error);
    return null;
  }
}
