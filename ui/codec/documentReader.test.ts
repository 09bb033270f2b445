import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkerDocumentReader } from './documentReader';
import { DocumentWorkerLink, type DocumentWorkerRequest } from './documentWorkerLink';
import { markdownToDocument } from './read/markdownToDocument';
import { KeptPieceReader } from './keptPieceReader';
import { readKeptPieceAgain, type KeptPieceRead } from './read/keptPieceAgain';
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

  it('a piece over its limit is parsed again in a fresh worker that measures its pace, and kept as source only when it overruns there too', async () => {
    vi.stubGlobal('Worker', SilentWorker);
    vi.useFakeTimers();
    const limits: [number, number | null, boolean][] = [];
    const reader = new WorkerDocumentReader(fakeLink(), () => 60_000, (length, pace, suspect) => {
      limits.push([length, pace, suspect]);
      return suspect ? 4000 : 500;
    });
    const text = Array.from({ length: 4000 }, (_, i) => `Paragraph ${i} of the text.\n`).join('\n');
    const read = reader.read(text, { step: () => {}, revisions: () => {} });
    const first = SilentWorker.made[0].answerFirst();
    expect(await read).toEqual(first);
    const unread = first.blocks.find((block) => block.type === 'unreadSource')!.attrs!;
    const resume = [[unread.readFrom, unread.readTo]];

    SilentWorker.made[0].startPiece(20_000, 22_000);
    vi.advanceTimersByTime(500);
    expect(SilentWorker.made[0].terminated).toBe(true);
    const again = SilentWorker.made[1];
    expect(again.posted[0]).toMatchObject({ kind: 'read', keepAsSource: [], resume, measurePace: true });

    again.reply({ kind: 'pace', id: again.posted[0].id, msPerThousand: 7 });
    again.startPiece(20_000, 22_000);
    expect(limits.at(-1)).toEqual([2000, 7, true]);
    vi.advanceTimersByTime(3999);
    expect(again.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(again.terminated).toBe(true);
    expect(SilentWorker.made[2].posted[0]).toMatchObject({ kind: 'read', keepAsSource: ['20000:22000'], resume, measurePace: true });
  });

  it('a word from the worker restarts its wait: only silence before the first part gives up', async () => {
    vi.stubGlobal('Worker', SilentWorker);
    vi.useFakeTimers();
    const reader = new WorkerDocumentReader(fakeLink(), () => 1000, () => 60_000);
    const read = reader.read('note\n');
    const worker = SilentWorker.made[0];
    vi.advanceTimersByTime(900);
    worker.reply({ kind: 'pace', id: worker.posted[0].id, msPerThousand: 3 });
    vi.advanceTimersByTime(900);
    worker.startPiece(0, 5);
    vi.advanceTimersByTime(30_000);
    const answered = worker.answerFirst();
    expect(await read).toEqual(answered);
  });

  it('once the read is over, a piece kept as source is read again in a worker of its own and handed to the listener', async () => {
    vi.stubGlobal('Worker', SilentWorker);
    vi.useFakeTimers();
    const text = '# Note\n\nA paragraph.\n';
    const reader = new WorkerDocumentReader(fakeLink(), () => 60_000, () => 500, new KeptPieceReader(fakeLink));
    const keptReads: KeptPieceRead[] = [];
    const read = reader.read(text, { step: () => {}, revisions: () => {}, keptRead: (kept) => keptReads.push(kept) });
    for (const index of [0, 1]) {
      SilentWorker.made[index].startPiece(0, text.length);
      vi.advanceTimersByTime(500);
    }
    const first = SilentWorker.made[2].answerFirst();
    expect(first.blocks.map((block) => block.attrs?.mdastType)).toEqual(['keptSource']);
    expect(await read).toEqual(first);

    const background = SilentWorker.made[3];
    expect(background.posted[0]).toMatchObject({ kind: 'readKept', text, keepAsSource: [], piece: [0, text.length], measurePace: true });
    const again = readKeptPieceAgain(text, [0, text.length], {});
    background.reply({ kind: 'keptRead', id: background.posted[0].id, json: JSON.stringify(again) });
    expect(keptReads).toEqual([again]);
    expect(background.terminated).toBe(true);
  });
});
