// A reader that reads in the page, a step at a time when the test says so,
// handing every part over as JSON text as the document worker does.
import type { DocumentReader, FirstPart, ReadListener, ReadStep } from '../../codec/documentReader';
import { ProgressiveRead, type ProgressiveSizes } from '../../codec/read/progressiveRead';

export class SteppedReader implements DocumentReader {
  /** Every step handed over so far. */
  readonly steps: ReadStep[] = [];
  #read: ProgressiveRead | null = null;
  #listener: ReadListener | null = null;

  constructor(private readonly sizes: ProgressiveSizes) {}

  read(text: string, listener?: ReadListener): Promise<FirstPart | null> {
    this.#read = new ProgressiveRead(text, this.sizes);
    this.#listener = listener ?? null;
    return Promise.resolve(viaJson(this.#read.first()));
  }

  want(offset: number): void {
    this.#read?.want(offset);
  }

  /** Hands over the next step, or the revisions after the last; answers false when all is handed over. */
  next(): boolean {
    const read = this.#read;
    if (!read) return false;
    while (!read.wanted && read.readAhead());
    const step = read.next();
    if (step) {
      this.steps.push(step);
      this.#listener?.step(viaJson(step));
      return true;
    }
    this.#read = null;
    this.#listener?.revisions(viaJson(read.revisions()));
    return true;
  }

  /** Hands over everything left. */
  finish(): void {
    while (this.next());
  }

  dispose(): void {
    this.#read = null;
  }
}

function viaJson<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}
