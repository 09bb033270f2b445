import type { BlockChange } from './compare/blockChanges';
import { compareWithCommitted } from './compare/committedBlocks';
import type { DocumentWorkerLink } from './documentWorkerLink';

interface Comparison {
  id: number;
  current: string[];
  committed: string;
  resolve: (changes: BlockChange[] | null) => void;
}

/**
 * Compares the document's blocks with the file as last committed, in the
 * document worker where the page can start one (reading the committed text
 * costs as much as reading the document), otherwise in the page after the
 * current task. Only the newest comparison is answered; one it replaced is
 * answered null.
 */
export class CommittedComparer {
  readonly #link: DocumentWorkerLink | null;
  #running: Comparison | null = null;
  #nextId = 0;

  constructor(link: DocumentWorkerLink | null = null) {
    this.#link = link;
    link?.onReply((reply) => {
      if (reply.kind === 'changes' && reply.id === this.#running?.id) this.#finish(reply.changes);
    });
    // A comparison in a worker that was stopped is asked again of the next one.
    link?.onRestart(() => {
      if (this.#running) this.#send(this.#running);
    });
  }

  compare(current: string[], committed: string): Promise<BlockChange[] | null> {
    this.#running?.resolve(null);
    return new Promise((resolve) => {
      this.#running = { id: ++this.#nextId, current, committed, resolve };
      this.#send(this.#running);
    });
  }

  #send(comparison: Comparison): void {
    const { id, current, committed } = comparison;
    if (this.#link?.post({ kind: 'compare', id, current, committed })) return;
    setTimeout(() => {
      if (this.#running?.id === id) this.#finish(compareWithCommitted(current, committed));
    }, 0);
  }

  #finish(changes: BlockChange[]): void {
    const running = this.#running;
    this.#running = null;
    running?.resolve(changes);
  }
}
