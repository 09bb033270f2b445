import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkerDocumentReader } from './documentReader';
import { markdownToDocument } from './read/markdownToDocument';

/** Stands in for the page's Worker: answers only when the test says so. */
class SilentWorker {
  static made: SilentWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  posted: { id: number; text: string; keepAsSource: string[] }[] = [];
  terminated = false;
  constructor() {
    SilentWorker.made.push(this);
  }
  postMessage(message: { id: number; text: string; keepAsSource: string[] }) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  startPiece(start: number, end: number, index = 0) {
    this.onmessage?.({ data: { id: this.posted[index].id, piece: [start, end] } } as MessageEvent);
  }
  answer(index = 0) {
    const { id, text } = this.posted[index];
    this.onmessage?.({ data: { id, json: JSON.stringify(markdownToDocument(text)) } } as MessageEvent);
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  SilentWorker.made = [];
});

describe('WorkerDocumentReader', () => {
  it('reads in the page where no worker can start', async () => {
    const reader = new WorkerDocumentReader();
    expect(await reader.read('# a\n')).toEqual(markdownToDocument('# a\n'));
  });

  it('answers the worker reading, stops a read that is superseded and one over its time limit', async () => {
    vi.stubGlobal('Worker', SilentWorker);
    vi.useFakeTimers();
    const reader = new WorkerDocumentReader(() => 1000);

    const first = reader.read('first\n');
    const second = reader.read('second\n');
    expect(await first).toBeNull();
    expect(SilentWorker.made[0].terminated).toBe(true);
    SilentWorker.made[1].answer();
    expect(await second).toEqual(markdownToDocument('second\n'));

    const slow = reader.read('slow\n');
    vi.advanceTimersByTime(1000);
    expect(await slow).toBeNull();
    expect(SilentWorker.made[1].terminated).toBe(true);
  });

  it('a piece the parser takes too long on is kept as source in a fresh worker', async () => {
    vi.stubGlobal('Worker', SilentWorker);
    vi.useFakeTimers();
    const reader = new WorkerDocumentReader(() => 60_000, 500);
    const read = reader.read('a\n\nb\n');
    SilentWorker.made[0].startPiece(0, 3);
    vi.advanceTimersByTime(400);
    SilentWorker.made[0].startPiece(3, 5);
    vi.advanceTimersByTime(500);
    expect(SilentWorker.made[0].terminated).toBe(true);
    const again = SilentWorker.made[1];
    expect(again.posted[0].keepAsSource).toEqual(['3:5']);
    again.answer();
    expect(await read).toEqual(markdownToDocument('a\n\nb\n', { keepAsSource: new Set(['3:5']) }));
  });
});
