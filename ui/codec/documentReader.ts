import { markdownToDocument } from './read/markdownToDocument';
import { startWorker } from './startWorker';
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

/**
 * How long one piece (a few kilobytes) may take: ordinary text takes
 * milliseconds; a piece over this is kept as source and the read tried again.
 */
export const PIECE_TIME_LIMIT_MS = 1500;
/** After this many pieces kept as source the text is not read again. */
const MOST_PIECES_KEPT = 16;

interface Pending {
  id: number;
  text: string;
  resolve: (result: ParseResult | null) => void;
  timer: ReturnType<typeof setTimeout>;
  /** The pieces kept as source so far, and the piece being parsed. */
  keepAsSource: string[];
  piece: string | null;
  pieceTimer: ReturnType<typeof setTimeout> | null;
}

type WorkerReply =
  | { id: number; piece: [number, number] }
  | { id: number; piecesRead: true }
  | { id: number; json: string };

/**
 * Reads in a worker, so the page stays responsive while a large file is
 * parsed; in the page where no worker can start. Only the newest read runs: a
 * read asked for while another runs stops that one, which answers nothing. A
 * piece the parser takes too long on stops the worker, and the text is read
 * again with that piece kept as source; a read over its whole time limit
 * stops the worker and answers nothing.
 */
export class WorkerDocumentReader implements DocumentReader {
  #worker: Worker | null = null;
  #workerFailed = false;
  #pending: Pending | null = null;
  #nextId = 0;
  readonly #timeLimit: (length: number) => number;
  readonly #pieceLimit: number;

  constructor(timeLimit: (length: number) => number = readTimeLimitMs, pieceLimit = PIECE_TIME_LIMIT_MS) {
    this.#timeLimit = timeLimit;
    this.#pieceLimit = pieceLimit;
  }

  read(text: string): Promise<ParseResult | null> {
    this.#stop(null);
    if (!this.#ensureWorker()) return Promise.resolve(readInPage(text));
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.#stop(null), this.#timeLimit(text.length));
      this.#pending = { id: 0, text, resolve, timer, keepAsSource: [], piece: null, pieceTimer: null };
      this.#post();
    });
  }

  /** Sends the running read to the worker, as a new request. */
  #post(): void {
    const pending = this.#pending;
    const worker = this.#ensureWorker();
    if (!pending) return;
    if (!worker) return this.#fallBack('no worker');
    pending.id = ++this.#nextId;
    worker.postMessage({ id: pending.id, text: pending.text, keepAsSource: pending.keepAsSource });
  }

  #onReply(reply: WorkerReply): void {
    const pending = this.#pending;
    if (!pending || pending.id !== reply.id) return;
    if (pending.pieceTimer) clearTimeout(pending.pieceTimer);
    pending.pieceTimer = null;
    if ('json' in reply) return this.#stop(JSON.parse(reply.json) as ParseResult);
    if ('piecesRead' in reply) return;
    pending.piece = `${reply.piece[0]}:${reply.piece[1]}`;
    pending.pieceTimer = setTimeout(() => this.#keepSlowPiece(), this.#pieceLimit);
  }

  /** The piece being parsed took too long: read again with it kept as source. */
  #keepSlowPiece(): void {
    const pending = this.#pending;
    if (!pending || pending.piece === null) return;
    this.#worker?.terminate();
    this.#worker = null;
    pending.keepAsSource.push(pending.piece);
    pending.piece = null;
    pending.pieceTimer = null;
    if (pending.keepAsSource.length > MOST_PIECES_KEPT) return this.#stop(null);
    this.#post();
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
    if (pending.pieceTimer) clearTimeout(pending.pieceTimer);
    if (result === null) {
      this.#worker?.terminate();
      this.#worker = null;
    }
    pending.resolve(result);
  }

  #ensureWorker(): Worker | null {
    if (this.#worker || this.#workerFailed) return this.#worker;
    this.#worker = startWorker<WorkerReply>(
      () => new Worker(new URL('./readWorker.ts', import.meta.url), { type: 'module' }),
      (reply) => this.#onReply(reply),
      (reason) => this.#fallBack(reason),
    );
    this.#workerFailed = this.#worker === null;
    return this.#worker;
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
    if (pending.pieceTimer) clearTimeout(pending.pieceTimer);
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
