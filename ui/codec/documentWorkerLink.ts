import { startWorker } from './startWorker';
import type { BlockChange } from './compare/blockChanges';
import type { DocumentStats } from './types';

export type DocumentWorkerRequest =
  /** `measurePace`: time ordinary Markdown first and answer `pace` (a piece overran its time limit before). */
  | { kind: 'read'; id: number; text: string; keepAsSource: string[]; resume: [number, number][] | null; measurePace: boolean }
  /** Reads the piece `piece` of `text` again, the pieces in `keepAsSource` still kept, and answers `keptRead`. */
  | { kind: 'readKept'; id: number; text: string; keepAsSource: string[]; piece: [number, number]; measurePace: boolean }
  | { kind: 'want'; id: number; offset: number }
  | { kind: 'count'; id: number; text: string }
  | { kind: 'compare'; id: number; current: string[]; committed: string }
  | { kind: 'merge'; id: number; base: string | null; disk: string; current: string[] }
  /** `blocks`: the document's top-level blocks as JSON text. */
  | { kind: 'reformat'; id: number; blocks: string };

export type DocumentWorkerReply =
  | { kind: 'piece'; id: number; piece: [number, number] }
  /** Milliseconds per thousand code units of ordinary Markdown in this worker now. */
  | { kind: 'pace'; id: number; msPerThousand: number }
  | { kind: 'first' | 'step' | 'revisions' | 'keptRead' | 'reformatted'; id: number; json: string }
  | { kind: 'stats'; id: number; stats: DocumentStats }
  | { kind: 'changes'; id: number; changes: BlockChange[] }
  | { kind: 'merge'; id: number; json: string };

type Listener = (reply: DocumentWorkerReply) => void;

/**
 * The page's end of the one document worker, shared by the reader and the
 * counter. Starts the worker when first needed; a restart stops it (a piece
 * it is stuck on, a read given up) and tells every user, who asks again what
 * it still needs. Where no worker can start, `post` answers false and the
 * caller works in the page.
 */
export class DocumentWorkerLink {
  #worker: Worker | null = null;
  #failed = false;
  readonly #listeners = new Set<Listener>();
  readonly #restartListeners = new Set<(failed: boolean) => void>();

  constructor(private readonly create: () => Worker = defaultWorker) {}

  /** Starts the worker ahead of the first request, so its start-up overlaps the page's. */
  warm(): void {
    this.#ensureWorker();
  }

  /** Sends `request`; false when there is no worker to send it to. */
  post(request: DocumentWorkerRequest): boolean {
    const worker = this.#ensureWorker();
    if (!worker) return false;
    worker.postMessage(request);
    return true;
  }

  onReply(listener: Listener): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  /** Told after the worker was stopped; `failed` when no worker will start again. */
  onRestart(listener: (failed: boolean) => void): () => void {
    this.#restartListeners.add(listener);
    return () => this.#restartListeners.delete(listener);
  }

  /** Stops the worker; the next request starts a fresh one. */
  restart(): void {
    this.#stop();
    for (const listener of [...this.#restartListeners]) listener(this.#failed);
  }

  dispose(): void {
    this.#stop();
    this.#listeners.clear();
    this.#restartListeners.clear();
  }

  #stop(): void {
    this.#worker?.terminate();
    this.#worker = null;
  }

  #ensureWorker(): Worker | null {
    if (this.#worker || this.#failed) return this.#worker;
    this.#worker = startWorker<DocumentWorkerReply>(
      this.create,
      (reply) => {
        for (const listener of [...this.#listeners]) listener(reply);
      },
      (reason) => {
        console.error('[quirevale] the document worker failed; working in the page', reason);
        this.#failed = true;
        this.restart();
      },
    );
    this.#failed = this.#worker === null;
    return this.#worker;
  }
}

function defaultWorker(): Worker {
  return new Worker(new URL('./documentWorker.ts', import.meta.url), { type: 'module' });
}
