import { DocumentWorkerLink, type DocumentWorkerReply } from './documentWorkerLink';
import { markdownToDocument } from './read/markdownToDocument';
import type { FirstPart, ReadRevision, ReadStep } from './read/progressiveRead';
import { UNREAD_SOURCE } from './read/progressiveRead';

export type { FirstPart, ReadRevision, ReadStep };

/** Told of the parts of a read after its first, until the next read starts. */
export interface ReadListener {
  step(step: ReadStep): void;
  revisions(revisions: ReadRevision[]): void;
}

/**
 * Reads Markdown into the block document. `read` answers the first part:
 * the whole document for a short text; for a long one, its start and its end
 * with one unread block between, the rest following step by step. Answers
 * nothing when not even the first part could be read within its time limit;
 * never rejects.
 */
export interface DocumentReader {
  read(text: string, listener?: ReadListener): Promise<FirstPart | null>;
  /** Asks the running read to read the text around `offset` next. */
  want?(offset: number): void;
  dispose(): void;
}

/**
 * How long the first part may take: pathological text (thousands of nested
 * markers on one line) takes the parser minutes, ordinary text a few seconds
 * per megabyte on a slow machine.
 */
export function readTimeLimitMs(length: number): number {
  return 15_000 + Math.round(length * 0.015);
}

/**
 * How long one piece (a few kilobytes) may take: ordinary text takes
 * milliseconds; a piece over this is kept as source and the read goes on in
 * a fresh worker.
 */
export const PIECE_TIME_LIMIT_MS = 1500;
/** After this many pieces kept as source the read is given up: what is unread stays unread. */
const MOST_PIECES_KEPT = 16;

/** The worker's replies that belong to a read. */
const READ_REPLIES: ReadonlySet<DocumentWorkerReply['kind']> = new Set(['piece', 'first', 'step', 'revisions']);

interface Pending {
  id: number;
  text: string;
  listener: ReadListener | null;
  /** Answers the first part; null once answered. */
  resolve: ((result: FirstPart | null) => void) | null;
  timer: ReturnType<typeof setTimeout> | null;
  /** The pieces kept as source so far, and the piece being parsed. */
  keepAsSource: string[];
  piece: string | null;
  pieceTimer: ReturnType<typeof setTimeout> | null;
  /** The unread blocks shown (their `readFrom` and `readTo`), once the first part is answered. */
  unread: Map<number, number> | null;
}

/**
 * Reads in the document worker, so the page stays responsive while a large
 * file is parsed; in the page where no worker can start. Only the newest read
 * runs: a read asked for while another runs ends that one. A piece the parser
 * takes too long on stops the worker, and the read goes on in a fresh one
 * with that piece kept as source.
 */
export class WorkerDocumentReader implements DocumentReader {
  readonly #link: DocumentWorkerLink;
  #pending: Pending | null = null;
  #nextId = 0;
  readonly #timeLimit: (length: number) => number;
  readonly #pieceLimit: number;

  constructor(
    link: DocumentWorkerLink = new DocumentWorkerLink(),
    timeLimit: (length: number) => number = readTimeLimitMs,
    pieceLimit = PIECE_TIME_LIMIT_MS,
  ) {
    this.#link = link;
    this.#timeLimit = timeLimit;
    this.#pieceLimit = pieceLimit;
    link.onReply((reply) => this.#onReply(reply));
    link.onRestart((failed) => this.#onRestart(failed));
  }

  read(text: string, listener?: ReadListener): Promise<FirstPart | null> {
    this.#end(null);
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.#giveUp(), this.#timeLimit(text.length));
      const pending: Pending = {
        id: 0, text, listener: listener ?? null, resolve, timer, keepAsSource: [], piece: null, pieceTimer: null, unread: null,
      };
      this.#pending = pending;
      this.#post(pending);
    });
  }

  want(offset: number): void {
    const pending = this.#pending;
    if (pending?.unread) this.#link.post({ kind: 'want', id: pending.id, offset });
  }

  dispose(): void {
    this.#end(null);
  }

  #post(pending: Pending): void {
    pending.id = ++this.#nextId;
    const { text, keepAsSource, unread } = pending;
    const resume = unread ? [...unread] : null;
    const sent = this.#link.post({ kind: 'read', id: pending.id, text, keepAsSource, resume });
    if (!sent) this.#readInPage(pending);
  }

  #onReply(reply: DocumentWorkerReply): void {
    const pending = this.#pending;
    // The worker answers other users too, with ids of their own.
    if (!pending || pending.id !== reply.id || !READ_REPLIES.has(reply.kind)) return;
    if (pending.pieceTimer) clearTimeout(pending.pieceTimer);
    pending.pieceTimer = null;
    switch (reply.kind) {
      case 'piece':
        pending.piece = `${reply.piece[0]}:${reply.piece[1]}`;
        pending.pieceTimer = setTimeout(() => this.#keepSlowPiece(pending), this.#pieceLimit);
        return;
      case 'first': {
        const first = JSON.parse(reply.json) as FirstPart;
        if (first.complete) return this.#end(first);
        pending.unread = new Map();
        noteUnread(pending.unread, first.blocks);
        this.#answerFirst(pending, first);
        return;
      }
      case 'step': {
        const step = JSON.parse(reply.json) as ReadStep;
        pending.unread?.delete(step.from);
        if (pending.unread) noteUnread(pending.unread, step.blocks);
        pending.listener?.step(step);
        return;
      }
      case 'revisions':
        this.#pending = null;
        pending.listener?.revisions(JSON.parse(reply.json) as ReadRevision[]);
        return;
    }
  }

  #answerFirst(pending: Pending, first: FirstPart | null): void {
    if (pending.timer) clearTimeout(pending.timer);
    pending.timer = null;
    const resolve = pending.resolve;
    pending.resolve = null;
    resolve?.(first);
  }

  /** The piece being parsed took too long: go on in a fresh worker with it kept as source. */
  #keepSlowPiece(pending: Pending): void {
    if (this.#pending !== pending || pending.piece === null) return;
    pending.keepAsSource.push(pending.piece);
    pending.piece = null;
    pending.pieceTimer = null;
    if (pending.keepAsSource.length > MOST_PIECES_KEPT) return this.#giveUp();
    this.#link.restart();
  }

  /** The worker was stopped: the read goes on in a fresh one, or in the page when none can start. */
  #onRestart(failed: boolean): void {
    const pending = this.#pending;
    if (!pending) return;
    if (failed) return this.#readInPage(pending);
    this.#post(pending);
  }

  /** The read took too long: without a first part, nothing; with one, the rest stays unread. */
  #giveUp(): void {
    const pending = this.#pending;
    if (!pending) return;
    this.#end(null);
    this.#link.restart();
  }

  /** Ends the running read, answering its first part with `result` if it is still waiting. */
  #end(result: FirstPart | null): void {
    const pending = this.#pending;
    if (!pending) return;
    this.#pending = null;
    if (pending.pieceTimer) clearTimeout(pending.pieceTimer);
    this.#answerFirst(pending, result);
  }

  /** Reads in the page (no worker): the whole text at once, or nothing more once a first part was shown. */
  #readInPage(pending: Pending): void {
    if (pending.resolve === null) return void (this.#pending = null);
    this.#end(readInPage(pending.text));
  }
}

/** Notes the unread blocks among `blocks`. */
function noteUnread(unread: Map<number, number>, blocks: readonly { type: string; attrs?: Record<string, unknown> }[]): void {
  for (const block of blocks) {
    if (block.type === UNREAD_SOURCE) unread.set(Number(block.attrs?.readFrom), Number(block.attrs?.readTo));
  }
}

function readInPage(text: string): FirstPart | null {
  try {
    const { doc, diagnostics } = markdownToDocument(text);
    return { blocks: doc.content, starts: [], diagnostics, complete: true };
  } catch (error) {
    console.error('[quirevale] reading failed', error);
    return null;
  }
}
