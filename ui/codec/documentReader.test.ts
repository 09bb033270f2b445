import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkerDocumentReader } from './documentReader';
import { DocumentWorkerLink, type DocumentWorkerRequest } from './documentWorkerLink';
import { markdownToDocument } from './read/markdownToDocument';
import { ProgressiveRead } from './read/progressiveRead';

/** Stands in for the document worker: answers only when the test says so. */
class SilentWorker {
  static made: SilentWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  posted: DocumentWorkerRequest[] = [];
  terminated = false;
  constructor() {
    SilentWorker.made.push(this);
  }
  postMessage(message: DocumentWorkerRequest) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
  startPiece(start: number, end: number, index = 0) {
    this.reply({ kind: 'piece', id: this.posted[index].id, piece: [start, end] });
  }
  answerFirst(index = 0) {
    const request = this.posted[index] as Extract<DocumentWorkerRequest, { kind: 'read' }>;
    const first = new ProgressiveRead(request.text, undefined, { keepAsSource: new Set(request.keepAsSource) }).first();
    this.reply({ kind: 'first', id: request.id, json: JSON.stringify(first) });
    return first;
  }
}

function fakeLink(): DocumentWorkerLink {
  return new DocumentWorkerLink(() => new SilentWorker() as unknown as Worker);
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  SilentWorker.made = [];
});

describe('WorkerDocumentReader', () => {
  it('reads in the page where no worker can start', async () => {
    const reader = new WorkerDocumentReader();
    const { doc, diagnostics } = markdownToDocument('# a\n');
    expect(await reader.read('# a\n')).toEqual({ blocks: doc.content, starts: [], diagnostics, complete: true });
  });

  it('answers the worker reading, ends a read that is superseded and one over its time limit', async () => {
    vi.stubGlobal('Worker', SilentWorker);
    vi.useFakeTimers();
    const reader = new WorkerDocumentReader(fakeLink(), () => 1000);

    const first = reader.read('first\n');
    const second = reader.read('second\n');
    expect(await first).toBeNull();
    const worker = SilentWorker.made[0];
    expect(await Promise.race([second, Promise.resolve('waiting')])).toBe('waiting');
    const answered = worker.answerFirst(1);
    expect(await second).toEqual(answered);

    const slow = reader.read('slow\n');
    vi.advanceTimersByTime(1000);
    expect(await slow).toBeNull();
    expect(worker.terminated).toBe(true);
  });

  it('a piece the parser takes too long on is kept as source in a fresh worker, which goes on where the last left off', async () => {
    vi.stubGlobal('Worker', SilentWorker);
    vi.useFakeTimers();
    const reader = new WorkerDocumentReader(fakeLink(), () => 60_000, 500);
    const text = Array.from({ length: 4000 }, (_, i) => `Paragraph ${i} of the text.\n`).join('\n');
    const steps: unknown[] = [];
    const read = reader.read(text, { step: (step) => steps.push(step), revisions: () => {} });
    const first = SilentWorker.made[0].answerFirst();
    expect(await read).toEqual(first);
    const unread = first.blocks.find((block) => block.type === 'unreadSource')!.attrs!;
    SilentWorker.made[0].startPiece(20_000, 22_000);
    vi.advanceTimersByTime(500);
    expect(SilentWorker.made[0].terminated).toBe(true);
    expect(SilentWorker.made[1].posted[0]).toMatchObject({
      kind: 'read',
      keepAsSource: ['20000:22000'],
      resume: [[unread.readFrom, unread.readTo]],
    });
  });
});
