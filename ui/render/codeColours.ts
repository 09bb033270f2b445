// The page's code colourer: one per page, shared by every editor. Results are
// cached; misses go to the colouring worker, started the first time a block
// with a language needs colours, so a document without code never loads the
// highlighter.
import { startWorker } from '../codec/startWorker';
import { CodeColourCache } from './codeColourCache';
import type { CodeColourReply, CodeColourRequest } from './codeColourMessages';
import type { CodeTheme, TokenRange } from './codeTokens';

export type { CodeTheme, TokenRange } from './codeTokens';

/** What colours the editor's code blocks. */
export interface CodeColourer {
  /** The ranges already known for this code, or undefined. */
  cached(theme: CodeTheme, language: string, code: string): TokenRange[] | undefined;
  /** The ranges of this code; null when its language names no grammar. Rejects on a failure. */
  colour(theme: CodeTheme, language: string, code: string): Promise<TokenRange[] | null>;
}

type Colour = (theme: CodeTheme, language: string, code: string) => Promise<TokenRange[] | null>;

/** Talks to the colouring worker; rejects what is pending when it fails. */
class ColourWorkerLink {
  readonly #pending = new Map<number, { resolve: (ranges: TokenRange[] | null) => void; reject: (failure: Error) => void }>();
  #worker: Worker | null = null;
  #nextId = 0;

  /** Starts the worker; false where none can start. */
  start(): boolean {
    this.#worker = startWorker<CodeColourReply>(
      () => new Worker(new URL('./codeColourWorker.ts', import.meta.url), { type: 'module', name: 'code-colours' }),
      (reply) => this.#settle(reply),
      () => this.#fail(),
    );
    return this.#worker !== null;
  }

  colour: Colour = (theme, language, code) => {
    if (!this.#worker && !this.start()) return Promise.reject(new Error('no colouring worker'));
    const id = this.#nextId++;
    const request: CodeColourRequest = { id, theme, language, code };
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject });
      this.#worker!.postMessage(request);
    });
  };

  #settle(reply: CodeColourReply): void {
    const waiting = this.#pending.get(reply.id);
    if (!waiting) return;
    this.#pending.delete(reply.id);
    if ('error' in reply) waiting.reject(new Error(reply.error));
    else waiting.resolve(reply.ranges);
  }

  // A worker that failed to load or died answers nothing more: what waits is
  // refused and the next request starts a new one.
  #fail(): void {
    this.#worker?.terminate();
    this.#worker = null;
    const waiting = [...this.#pending.values()];
    this.#pending.clear();
    for (const { reject } of waiting) reject(new Error('the colouring worker stopped'));
  }
}

// Without workers (a test DOM) code stays plain. The highlighter is not
// loaded into the page instead: that would put every grammar in the build twice.
const plain: Colour = () => Promise.resolve(null);

/** A colourer with its own cache; `colour` defaults to the colouring worker. */
export function createCodeColourer(colour?: Colour, cache = new CodeColourCache()): CodeColourer {
  let backend = colour;
  const unknownLanguages = new Set<string>();
  const pick = (): Colour => {
    if (backend) return backend;
    const link = new ColourWorkerLink();
    backend = link.start() ? link.colour : plain;
    return backend;
  };
  return {
    cached: (theme, language, code) => (unknownLanguages.has(language.trim()) ? [] : cache.get(theme, language, code)),
    async colour(theme, language, code) {
      const known = cache.get(theme, language, code);
      if (known) return known;
      if (unknownLanguages.has(language.trim())) return null;
      const ranges = await pick()(theme, language, code);
      if (ranges === null) unknownLanguages.add(language.trim());
      else cache.set(theme, language, code, ranges);
      return ranges;
    },
  };
}

/** The page's colourer. */
export const codeColourer: CodeColourer = createCodeColourer();
