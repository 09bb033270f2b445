/**
 * Timing the pieces a worker parses, so that a piece the parser would take
 * minutes on is kept as source and the page never waits on it.
 *
 * A wall clock says as much about the machine as about the piece: other
 * programs, a worker still cold or a busy page make ordinary text overrun any
 * fixed limit now and then. So a piece over its first, short limit is only a
 * suspect: it is parsed again in a fresh worker, which first measures how fast
 * it reads ordinary Markdown (`read/readingPace.ts`), and it is kept as source
 * only when it takes far longer than ordinary text of its length takes there
 * and then. Nor does a page too busy to hear the worker in time count
 * against a piece.
 */

/** A piece's first limit: ordinary text of a few kilobytes takes milliseconds. */
export const PIECE_TIME_LIMIT_MS = 1500;
/** A suspect piece, parsed again, may take at least this long. */
export const SUSPECT_TIME_LIMIT_MS = 6000;
/**
 * How many times longer per character than the ordinary sample a piece may
 * take. Ordinary text of any kind stays within a few times the sample; the
 * pathological families (thousands of nested markers, long runs of emphasis
 * markers or of setext underlines) grow with the square of their length or
 * worse.
 */
export const PATHOLOGICAL_SLOWDOWN = 30;

/**
 * How long a piece of `length` code units may take: `pace` is what ordinary
 * Markdown takes in this worker now (milliseconds per thousand code units;
 * null when not measured), `suspect` whether the piece overran before.
 */
export function pieceTimeLimitMs(length: number, pace: number | null, suspect: boolean): number {
  const floor = suspect ? SUSPECT_TIME_LIMIT_MS : PIECE_TIME_LIMIT_MS;
  if (pace === null) return floor;
  return Math.max(floor, Math.round((PATHOLOGICAL_SLOWDOWN * pace * length) / 1000));
}

/** A timer this late says the page was busy, not only the worker. */
export const PAGE_LATE_MS = 250;

/** The name of the piece from `start` to `end` of the whole text, as the worker's reader names it. */
export function pieceName([start, end]: readonly [number, number]): string {
  return `${start}:${end}`;
}

/**
 * Watches one worker's pieces: `started` when it says it begins one, `heard`
 * on any other word from it. Calls `overran` with the piece's name when the
 * piece's limit passes first.
 */
export class PieceWatch {
  #timer: ReturnType<typeof setTimeout> | null = null;
  /** What ordinary Markdown takes in the current worker, once it said so. */
  pace: number | null = null;

  constructor(
    private readonly overran: (piece: string) => void,
    private readonly isSuspect: (piece: string) => boolean,
    private readonly limit: typeof pieceTimeLimitMs = pieceTimeLimitMs,
    private readonly now: () => number = () => performance.now(),
  ) {}

  started(piece: readonly [number, number]): void {
    this.heard();
    const name = pieceName(piece);
    this.#wait(name, this.limit(piece[1] - piece[0], this.pace, this.isSuspect(name)));
  }

  /**
   * Judges the piece once `wait` has passed, unless the page itself was busy
   * past that moment: then a word the worker sent in time may still wait in
   * the page's queue, and the piece gets a moment more, until the page is
   * free when the time comes.
   */
  #wait(name: string, wait: number): void {
    const due = this.now() + wait;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      if (this.now() - due > PAGE_LATE_MS) return this.#wait(name, PAGE_LATE_MS);
      this.overran(name);
    }, wait);
  }

  heard(): void {
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
  }

  /** A fresh worker: its pace is not known yet. */
  restarted(): void {
    this.heard();
    this.pace = null;
  }
}
