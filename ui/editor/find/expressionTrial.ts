// A regular expression typed into the find bar runs over every block of the
// document on the page's thread, and some expressions ("(a+)+$") take
// longer than any writer would wait on some texts (this engine gives up one
// search after most of a second, but that is per block): the page would hang. So
// an expression is first run once over the document's text in a worker of
// its own; if that does not finish in time, the worker is stopped and the
// expression refused with a message, the page never having run it.
import { startWorker } from '../../codec/startWorker';

export interface ExpressionTrialRequest {
  id: number;
  source: string;
  flags: string;
  text: string;
}

/** How long an expression may take over the whole document. */
export const TRIAL_MS = 1000;

export const EXPRESSION_TOO_SLOW = '这个正则表达式在本文档上运行过久，已停止查找；请换一种写法';

type Verdict = 'fast' | 'slow';

/** Tries expressions in a worker; where no worker starts every expression counts as fast. */
export class ExpressionTrial {
  #worker: Worker | null = null;
  #pending: { id: number; resolve: (verdict: Verdict | null) => void; timer: ReturnType<typeof setTimeout> } | null = null;
  #nextId = 0;
  readonly #create: () => Worker;

  constructor(create: () => Worker = defaultWorker) {
    this.#create = create;
  }

  /** Whether `expression` runs over `text` in time; null when a newer trial replaced this one or it was cancelled. */
  run(expression: RegExp, text: string): Promise<Verdict | null> {
    this.cancel();
    const worker = this.#ensureWorker();
    if (!worker) return Promise.resolve('fast');
    const id = ++this.#nextId;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        // Stuck in the expression: only stopping the worker ends it.
        this.#stop();
        this.#settle('slow');
      }, TRIAL_MS);
      this.#pending = { id, resolve, timer };
      const request: ExpressionTrialRequest = { id, source: expression.source, flags: expression.flags, text };
      worker.postMessage(request);
    });
  }

  /** Whether expressions can be tried here; where not, they are run as they are. */
  get possible(): boolean {
    return this.#ensureWorker() !== null;
  }

  /** Drops the trial under way; its worker, which may be stuck in it, is stopped. */
  cancel(): void {
    if (!this.#pending) return;
    this.#settle(null);
    this.#stop();
  }

  #settle(verdict: Verdict | null): void {
    const pending = this.#pending;
    if (!pending) return;
    this.#pending = null;
    clearTimeout(pending.timer);
    pending.resolve(verdict);
  }

  #ensureWorker(): Worker | null {
    this.#worker ??= startWorker<{ id: number }>(
      this.#create,
      (reply) => {
        if (reply.id === this.#pending?.id) this.#settle('fast');
      },
      () => {
        this.#stop();
        this.#settle('fast');
      },
    );
    return this.#worker;
  }

  #stop(): void {
    this.#worker?.terminate();
    this.#worker = null;
  }
}

function defaultWorker(): Worker {
  return new Worker(new URL('./expressionTrialWorker.ts', import.meta.url), { type: 'module', name: 'find-expression' });
}
