import type { DocumentWorkerLink, DocumentWorkerReply, DocumentWorkerRequest } from './documentWorkerLink';

interface Asked<Answer> {
  id: number;
  request: DocumentWorkerRequest;
  resolve: (answer: Answer | null) => void;
}

/**
 * One kind of question to the document worker where only the newest matters:
 * a question asked again replaces the one before, which is answered null.
 * Where no worker starts, the question is answered in the page after the
 * current task; a worker that was stopped is asked again.
 */
export class NewestQuestion<Answer> {
  readonly #link: DocumentWorkerLink | null;
  readonly #answerOf: (reply: DocumentWorkerReply) => Answer | undefined;
  readonly #answerHere: (request: DocumentWorkerRequest) => Answer;
  #asked: Asked<Answer> | null = null;
  #nextId = 0;

  /**
   * `answerOf` picks the answer out of a reply of the right kind (undefined
   * for any other); `answerHere` answers a request in the page.
   */
  constructor(
    link: DocumentWorkerLink | null,
    answerOf: (reply: DocumentWorkerReply) => Answer | undefined,
    answerHere: (request: DocumentWorkerRequest) => Answer,
  ) {
    this.#link = link;
    this.#answerOf = answerOf;
    this.#answerHere = answerHere;
    link?.onReply((reply) => {
      if (reply.id !== this.#asked?.id) return;
      const answer = answerOf(reply);
      if (answer !== undefined) this.#finish(answer);
    });
    link?.onRestart(() => {
      if (this.#asked) this.#send(this.#asked);
    });
  }

  /** Asks `request` (made for the id given); the answer, or null when a newer question replaced it. */
  ask(request: (id: number) => DocumentWorkerRequest): Promise<Answer | null> {
    this.#asked?.resolve(null);
    return new Promise((resolve) => {
      const id = ++this.#nextId;
      this.#asked = { id, request: request(id), resolve };
      this.#send(this.#asked);
    });
  }

  #send(asked: Asked<Answer>): void {
    if (this.#link?.post(asked.request)) return;
    setTimeout(() => {
      if (this.#asked?.id === asked.id) this.#finish(this.#answerHere(asked.request));
    }, 0);
  }

  #finish(answer: Answer): void {
    const asked = this.#asked;
    this.#asked = null;
    asked?.resolve(answer);
  }
}
