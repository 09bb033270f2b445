import type { DocumentWorkerLink } from './documentWorkerLink';
import type { ReformattedBlock } from './write/reformat';
import { reformatBlocks } from './write/reformat';

/** What a reformatting answers the page: the blocks that change, or that it was refused. */
export interface ReformatOutcome {
  readonly changed: readonly ReformattedBlock[];
  readonly refused: boolean;
}

/** `reformatBlocks` without the two whole texts, which the page does not need. */
export function reformatOutcome(blocks: readonly unknown[]): ReformatOutcome {
  const { changed, refused } = reformatBlocks(Array.isArray(blocks) ? blocks : []);
  return { changed, refused };
}

interface Running {
  id: number;
  blocks: string;
  resolve: (outcome: ReformatOutcome | null) => void;
}

/**
 * Reformats a document's blocks in the document worker where the page can
 * start one (it writes every block anew and reads the whole text back),
 * otherwise in the page after the current task. Only the newest request is
 * answered; one it replaced is answered null.
 */
export class DocumentReformatter {
  readonly #link: DocumentWorkerLink | null;
  #running: Running | null = null;
  #nextId = 0;

  constructor(link: DocumentWorkerLink | null = null) {
    this.#link = link;
    link?.onReply((reply) => {
      if (reply.kind === 'reformatted' && reply.id === this.#running?.id) this.#finish(JSON.parse(reply.json) as ReformatOutcome);
    });
    // A request to a worker that was stopped is asked again of the next one.
    link?.onRestart(() => {
      if (this.#running) this.#send(this.#running);
    });
  }

  /** The reformatting of `blocks`, the document's top-level blocks as the writer takes them. */
  reformat(blocks: readonly unknown[]): Promise<ReformatOutcome | null> {
    this.#running?.resolve(null);
    return new Promise((resolve) => {
      this.#running = { id: ++this.#nextId, blocks: JSON.stringify(blocks), resolve };
      this.#send(this.#running);
    });
  }

  #send(running: Running): void {
    const { id, blocks } = running;
    if (this.#link?.post({ kind: 'reformat', id, blocks })) return;
    setTimeout(() => {
      if (this.#running?.id === id) this.#finish(reformatOutcome(JSON.parse(blocks) as unknown[]));
    }, 0);
  }

  #finish(outcome: ReformatOutcome): void {
    const running = this.#running;
    this.#running = null;
    running?.resolve(outcome);
  }
}
