import type { BlockChange } from './compare/blockChanges';
import { compareWithCommitted } from './compare/committedBlocks';
import type { DocumentWorkerLink } from './documentWorkerLink';
import { NewestQuestion } from './newestQuestion';

/**
 * Compares the document's blocks with the file as last committed, in the
 * document worker where the page can start one (reading the committed text
 * costs as much as reading the document), otherwise in the page after the
 * current task. Only the newest comparison is answered; one it replaced is
 * answered null.
 */
export class CommittedComparer {
  readonly #question: NewestQuestion<BlockChange[]>;

  constructor(link: DocumentWorkerLink | null = null) {
    this.#question = new NewestQuestion(
      link,
      (reply) => (reply.kind === 'changes' ? reply.changes : undefined),
      (request) => (request.kind === 'compare' ? compareWithCommitted(request.current, request.committed) : []),
    );
  }

  compare(current: string[], committed: string): Promise<BlockChange[] | null> {
    return this.#question.ask((id) => ({ kind: 'compare', id, current, committed }));
  }
}
