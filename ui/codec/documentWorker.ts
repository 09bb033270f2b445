/**
 * The worker that reads and counts documents away from the page's thread.
 *
 * A read answers its first part at once (the start and the end of a large
 * text, the rest unread), then the rest step by step, yielding between steps
 * so that a newer request is heard (a place the page wants read first, a
 * newer read); last, the revisions once every definition
 * is known. Before each piece it tells the page which one it parses, so that a
 * piece the parser takes too long on can be named and kept as source by the
 * next worker; asked to, it first times how fast it reads ordinary Markdown,
 * which that piece's time is then measured against. A piece once kept as
 * source can be read again on its own. Results go back as JSON text: in this
 * engine that is several times cheaper than handing the object tree over.
 *
 * A count waits while a read runs: the read leaves the shape of every piece
 * it parsed, so counting the text just read parses nothing again.
 *
 * A comparison with a committed text is answered at once; the committed
 * text's blocks are kept, as it seldom changes between two comparisons. So
 * is the plan for merging a file another program changed, and a
 * reformatting, which writes every block anew and reads the result back.
 */
import { compareWithCommitted } from './compare/committedBlocks';
import { planFileMerge } from './compare/fileMerge';
import { documentStats } from './read/documentStats';
import { readKeptPieceAgain } from './read/keptPieceAgain';
import { ProgressiveRead } from './read/progressiveRead';
import { measureReadingPace } from './read/readingPace';
import { reformatOutcome } from './documentReformatter';
import type { DocumentWorkerReply, DocumentWorkerRequest } from './documentWorkerLink';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DocumentWorkerRequest>) => void) | null;
  postMessage(message: DocumentWorkerReply): void;
};

let reading: { id: number; read: ProgressiveRead } | null = null;
let countWaiting: { id: number; text: string } | null = null;

scope.onmessage = (event) => {
  const request = event.data;
  if (request.kind === 'count') {
    countWaiting = { id: request.id, text: request.text };
    if (!reading) answerCount();
    return;
  }
  if (request.kind === 'compare') {
    scope.postMessage({ kind: 'changes', id: request.id, changes: compareWithCommitted(request.current, request.committed) });
    return;
  }
  if (request.kind === 'merge') {
    const plan = planFileMerge(request.base, request.disk, request.current);
    scope.postMessage({ kind: 'merge', id: request.id, json: JSON.stringify(plan) });
    return;
  }
  if (request.kind === 'reformat') {
    scope.postMessage({ kind: 'reformatted', id: request.id, json: JSON.stringify(reformatOutcome(JSON.parse(request.blocks))) });
    return;
  }
  if (request.kind === 'want') {
    if (reading?.id === request.id) reading.read.want(request.offset);
    return;
  }
  const { id, text, keepAsSource } = request;
  if (request.measurePace) scope.postMessage({ kind: 'pace', id, msPerThousand: measureReadingPace() });
  const options = {
    keepAsSource: new Set(keepAsSource),
    onPiece: (start: number, end: number) => scope.postMessage({ kind: 'piece', id, piece: [start, end] }),
  };
  if (request.kind === 'readKept') {
    scope.postMessage({ kind: 'keptRead', id, json: JSON.stringify(readKeptPieceAgain(text, request.piece, options)) });
    return;
  }
  const { resume } = request;
  const read = new ProgressiveRead(text, undefined, options);
  reading = { id, read };
  const first = read.first();
  if (resume === null) scope.postMessage({ kind: 'first', id, json: JSON.stringify(first) });
  else read.resume(resume);
  setTimeout(readOn, 0);
};

function readOn(): void {
  const current = reading;
  if (!current) return;
  const again = () => setTimeout(() => {
    if (reading === current) readOn();
  }, 0);
  // Definitions first, unless the page wants a place read.
  if (!current.read.wanted && current.read.readAhead()) return void again();
  const step = current.read.next();
  if (step) {
    scope.postMessage({ kind: 'step', id: current.id, json: JSON.stringify(step) });
    return void again();
  }
  // Every piece is parsed: the count can be answered before the revisions, which only read parts again.
  answerCount();
  scope.postMessage({ kind: 'revisions', id: current.id, json: JSON.stringify(current.read.revisions()) });
  reading = null;
}

function answerCount(): void {
  const waiting = countWaiting;
  if (!waiting) return;
  countWaiting = null;
  scope.postMessage({ kind: 'stats', id: waiting.id, stats: documentStats(waiting.text) });
}
