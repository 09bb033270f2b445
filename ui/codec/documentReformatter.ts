import type { DocumentWorkerLink } from './documentWorkerLink';
import { NewestQuestion } from './newestQuestion';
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

/**
 * Reformats a document's blocks in the document worker where the page can
 * start one (it writes every block anew and reads the whole text back),
 * otherwise in the page after the current task. Only the newest request is
 * answered; one it replaced is answered null.
 */
export class DocumentReformatter {
  readonly #question: NewestQuestion<ReformatOutcome>;

  constructor(link: DocumentWorkerLink | null = null) {
    this.#question = new NewestQuestion(
      link,
      (reply) => (reply.kind === 'reformatted' ? (JSON.parse(reply.json) as ReformatOutcome) : undefined),
      (request) => reformatOutcome(request.kind === 'reformat' ? (JSON.parse(request.blocks) as unknown[]) : []),
    );
  }

  /** The reformatting of `blocks`, the document's top-level blocks as the writer takes them. */
  reformat(blocks: readonly unknown[]): Promise<ReformatOutcome | null> {
    const text = JSON.stringify(blocks);
    return this.#question.ask((id) => ({ kind: 'reformat', id, blocks: text }));
  }
}
