import { DocumentWorkerLink, type DocumentWorkerReply } from './documentWorkerLink';
import { PieceWatch, pieceTimeLimitMs } from './pieceWatch';
import type { KeptPieceRead } from './read/keptPieceAgain';

/** Read again in the background, a piece may take this many times a suspect piece's limit. */
const BACKGROUND_LIMIT_FACTOR = 4;

function backgroundLimitMs(length: number, pace: number | null): number {
  return BACKGROUND_LIMIT_FACTOR * pieceTimeLimitMs(length, pace, true);
}

/**
 * Reads the pieces a read kept as source again once that read is over, one at
 * a time, in a worker of its own so that the document worker stays free: a
 * piece kept because the machine was too busy then comes back as the blocks
 * it holds. One the parser still takes too long on stays as it is; so does
 * everything where no worker starts.
 */
export class KeptPieceReader {
  readonly #createLink: () => DocumentWorkerLink;
  #link: DocumentWorkerLink | null = null;
  #text = '';
  #kept: string[] = [];
  #queue: string[] = [];
  #current: { id: number; piece: string } | null = null;
  #nextId = 0;
  #onRead: (read: KeptPieceRead) => void = () => {};
  readonly #watch = new PieceWatch(
    () => this.#overran(),
    () => true,
    backgroundLimitMs,
  );

  constructor(createLink: () => DocumentWorkerLink = () => new DocumentWorkerLink()) {
    this.#createLink = createLink;
  }

  /** Reads `kept` (pieces of `text`, named as the reader names them) again, telling `onRead` of each that now reads. */
  start(text: string, kept: readonly string[], onRead: (read: KeptPieceRead) => void): void {
    this.stop();
    this.#text = text;
    this.#kept = [...kept];
    this.#queue = [...kept];
    this.#onRead = onRead;
    this.#next();
  }

  stop(): void {
    this.#queue = [];
    this.#current = null;
    this.#watch.restarted();
    this.#link?.dispose();
    this.#link = null;
  }

  #next(): void {
    const piece = this.#queue.shift();
    if (piece === undefined) return this.stop();
    const link = this.#link ?? this.#startLink();
    const id = ++this.#nextId;
    this.#current = { id, piece };
    const [from, to] = piece.split(':').map(Number);
    const keepAsSource = this.#kept.filter((other) => other !== piece);
    const sent = link.post({ kind: 'readKept', id, text: this.#text, keepAsSource, piece: [from, to], measurePace: true });
    if (!sent) this.stop();
  }

  #startLink(): DocumentWorkerLink {
    const link = this.#createLink();
    link.onReply((reply) => this.#onReply(reply));
    this.#link = link;
    return link;
  }

  #onReply(reply: DocumentWorkerReply): void {
    const current = this.#current;
    if (!current || reply.id !== current.id) return;
    if (reply.kind === 'piece') return this.#watch.started(reply.piece);
    this.#watch.heard();
    if (reply.kind === 'pace') {
      this.#watch.pace = reply.msPerThousand;
      return;
    }
    if (reply.kind !== 'keptRead') return;
    const read = JSON.parse(reply.json) as KeptPieceRead | null;
    if (read) {
      // Read now: the next pieces are read with it parsed.
      this.#kept = this.#kept.filter((other) => other !== current.piece);
      this.#onRead(read);
    }
    this.#next();
  }

  /** The piece still takes too long: it stays as source, and the worker stuck on it goes. */
  #overran(): void {
    this.#watch.restarted();
    this.#link?.dispose();
    this.#link = null;
    this.#next();
  }
}
