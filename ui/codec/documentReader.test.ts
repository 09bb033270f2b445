import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkerDocumentReader } from './documentReader';
import { markdownToDocument } from './read/markdownToDocument';

/** Stands in for the page's Worker: answers only when the test says so. */
class SilentWorker {
  static made: SilentWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  posted: { id: number; text: string }[] = [];
  terminated = false;
  constructor() {
    SilentWorker.made.push(this);
  }
  postMessage(message: { id: number; text: string }) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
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
});
