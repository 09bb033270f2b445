import type { DocumentWorkerLink } from './documentWorkerLink';
import { planFileMerge } from './compare/fileMerge';
import type { MergePlan } from './compare/outsideMerge';
import { NewestQuestion } from './newestQuestion';
import type { JsonNode } from './types';

/** The answer to a merge question: a plan, or null when the texts are too far apart. */
export type FileMergeAnswer = { plan: MergePlan<JsonNode> | null };

/**
 * Plans how to bring a file another program changed into the editor's
 * blocks, in the document worker where the page can start one (both texts
 * are read whole), otherwise in the page after the current task. Only the
 * newest question is answered; one it replaced is answered null.
 */
export class OutsideMergePlanner {
  readonly #question: NewestQuestion<FileMergeAnswer>;

  constructor(link: DocumentWorkerLink | null = null) {
    this.#question = new NewestQuestion(
      link,
      (reply) => (reply.kind === 'merge' ? { plan: JSON.parse(reply.json) as MergePlan<JsonNode> | null } : undefined),
      (request) => ({ plan: request.kind === 'merge' ? planFileMerge(request.base, request.disk, request.current) : null }),
    );
  }

  plan(base: string | null, disk: string, current: string[]): Promise<FileMergeAnswer | null> {
    return this.#question.ask((id) => ({ kind: 'merge', id, base, disk, current }));
  }
}
