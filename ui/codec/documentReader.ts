import { DocumentWorkerLink, type DocumentWorkerReply } from './documentWorkerLink';
import { KeptPieceReader } from './keptPieceReader';
import { PieceWatch, pieceName, pieceTimeLimitMs } from './pieceWatch';
import { markdownToDocument } from './read/markdownToDocument';
import type { KeptPieceRead } from './read/keptPieceAgain';
import type { FirstPart, ReadRevision, ReadStep } from './read/progressiveRead';
import { UNREAD_SOURCE } from './read/progressiveRead';

export type { FirstPart, KeptPieceRead, ReadRevision, ReadStep };

/** Told of the parts of a read after its first, until the next read starts. */
export interface ReadListener {
  step(step: ReadStep): void;
  revisions(revisions: ReadRevision[]): void;
  /** A piece kept as source, read again once the read was over: its blocks replace its source block. */
  keptRead?(read: KeptPieceRead): void;
}

/**
 * Reads Markdown into the block document. `read` answers the first part:
 * the whole document for a short text; for a long one, its start and its end
 * with one unread block between, the rest following step by step. Answers
 * nothing when the worker fell silent before the first part; never rejects.
 */
export interface DocumentReader {
  read(text: string, listener?: ReadListener): Promise<FirstPart | null>;
  /** Asks the running read to read the text around `offset` next. */
  want?(offset: number): void;
  dispose(): void;
}

/**
 * How long the worker may stay silent before the first part, outside a piece
 * (each piece has a limit of its own): starting, scanning the text for cuts
 * and definitions, handing the result over. Only a worker that died without
 * a word takes this long.
 */
export function readTimeLimitMs(length: number): number {
  return 15_000 + Math.round(length * 0.015);
}

/** After this many pieces kept as source the read is given up: what is unread stays unread. */
const MOST_PIECES_KEPT = 16;

/** The worker's replies that belong to a read. */
const READ_REPLIES: ReadonlySet<DocumentWorkerReply['kind']> = new Set(['piece', 'pace', 'first', 'step', 'revisions']);

interface Pending {
  id: number;
  text: string;
  listener: ReadListener | null;
  /** Answers the first part; null once answered. */
  resolve: ((result: FirstPart | null) => void) | null;
  /** Runs while the worker is silent outside a piece, until the first part is answered. */
  silence: ReturnType<typeof setTimeout> | null;
  /** Pieces that overran their first limit, and those that overran again and are kept as source. */
  suspects: Set<string>;
  keepAsSource: string[];
  /** The piece being parsed. */
  piece: string | null;
  /** The unread blocks shown (their `readFrom` and `readTo`), once the first part is answered. */
  unread: Map<number, number> | null;
}

/**
 * Reads in the document worker, so the page stays responsive while a large
 * file is parsed; in the page where no worker can start. Only the newest read
 * runs: a read asked for while another runs ends that one.
 *
 * A piece that overruns its time limit stops the worker, and the read goes on
 * in a fresh one: the first time with the piece parsed again under a limit
 * measured against how fast that worker reads ordinary Markdown, the second
 * time with the piece kept as source (`pieceWatch.ts`). Once the read is over,
 * the pieces kept are read again in the background, and each that now reads
 * replaces its source block.
 */
export class WorkerDocumentReader implements DocumentReader {
  readonly #link: DocumentWorkerLink;
  #pending: Pending | null = null;
  #nextId = 0;
  readonly #silenceLimit: (length: number) => number;
  readonly #watch: PieceWatch;
  readonly #keptPieces: KeptPieceReader;

  constructor(
    link: DocumentWorkerLink = new DocumentWorkerLink(),
    silenceLimit: (length: number) => number = readTimeLimitMs,
    pieceLimit: typeof pieceTimeLimitMs = pieceTimeLimitMs,
    keptPieces: KeptPieceReader = new KeptPieceReader(),
  ) {
    this.#link = link;
    this.#silenceLimit = silenceLimit;
    this.#watch = new PieceWatch(
      (piece) => this.#pieceOverran(piece),
      (piece) => this.#pending?.suspects.has(piece) ?? false,
      pieceLimit,
    );
    this.#keptPieces = keptPieces;
    link.onReply((reply) => this.#onReply(reply));
    link.onRestart((failed) => this.#onRestart(failed));
  }

  read(text: string, listener?: ReadListener): Promise<FirstPart | null> {
    this.#end(null);
    this.#keptPieces.stop();
    return new Promise((resolve) => {
      const pending: Pending = {
        id: 0, text, listener: listener ?? null, resolve, silence: null, suspects: new Set(), keepAsSource: [], piece: null, unread: null,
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
    this.#keptPieces.stop();
  }

  #post(pending: Pending): void {
    pending.id = ++this.#nextId;
    const { text, keepAsSource, unread } = pending;
    const resume = unread ? [...unread] : null;
    const measurePace = pending.suspects.size > 0;
    const sent = this.#link.post({ kind: 'read', id: pending.id, text, keepAsSource, resume, measurePace });
    if (!sent) return this.#readInPage(pending);
    this.#listen(pending);
  }

  /** (Re)starts the wait for the worker's next word, while the first part is awaited. */
  #listen(pending: Pending): void {
    this.#quiet(pending);
    if (pending.resolve) pending.silence = setTimeout(() => this.#giveUp(), this.#silenceLimit(pending.text.length));
  }

  #quiet(pending: Pending): void {
    if (pending.silence) clearTimeout(pending.silence);
    pending.silence = null;
  }

  #onReply(reply: DocumentWorkerReply): void {
    const pending = this.#pending;
    // The worker answers other users too, with ids of their own.
    if (!pending || pending.id !== reply.id || !READ_REPLIES.has(reply.kind)) return;
    if (reply.kind === 'piece') {
      pending.piece = pieceName(reply.piece);
      this.#quiet(pending);
      return this.#watch.started(reply.piece);
    }
    this.#watch.heard();
    pending.piece = null;
    this.#listen(pending);
    switch (reply.kind) {
      case 'pace':
        this.#watch.pace = reply.msPerThousand;
        return;
      case 'first': {
        const first = JSON.parse(reply.json) as FirstPart;
        if (first.complete) {
          this.#end(first);
          return this.#readKeptAgain(pending);
        }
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
        return this.#readKeptAgain(pending);
    }
  }

  #answerFirst(pending: Pending, first: FirstPart | null): void {
    this.#quiet(pending);
    const resolve = pending.resolve;
    pending.resolve = null;
    resolve?.(first);
  }

  /**
   * The piece being parsed overran its limit: the first time it is parsed
   * again under a limit measured in a fresh worker, the second time it is
   * kept as source there.
   */
  #pieceOverran(piece: string): void {
    const pending = this.#pending;
    if (!pending || pending.piece !== piece) return;
    pending.piece = null;
    if (!pending.suspects.has(piece)) {
      pending.suspects.add(piece);
    } else {
      pending.keepAsSource.push(piece);
      if (pending.keepAsSource.length > MOST_PIECES_KEPT) return this.#giveUp();
    }
    this.#link.restart();
  }

  /** The read is over: the pieces it kept as source are read again in the background. */
  #readKeptAgain(pending: Pending): void {
    const listener = pending.listener;
    if (pending.keepAsSource.length === 0 || !listener?.keptRead) return;
    this.#keptPieces.start(pending.text, pending.keepAsSource, (read) => listener.keptRead?.(read));
  }

  /** The worker was stopped: the read goes on in a fresh one, or in the page when none can start. */
  #onRestart(failed: boolean): void {
    this.#watch.restarted();
    const pending = this.#pending;
    if (!pending) return;
    if (failed) return this.#readInPage(pending);
    this.#post(pending);
  }

  /** The worker fell silent: without a first part, nothing; with one, the rest stays unread. */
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
    this.#watch.heard();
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
