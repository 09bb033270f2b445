// Autosave: a check once a second that writes a named, dirty document once
// the user has stopped typing for the configured interval.

export const AUTOSAVE_CHECK_MS = 1000;

export interface AutosaveDocument {
  readonly path: string | null;
  readonly dirty: boolean;
  /** A read or write is in progress. */
  readonly busy: boolean;
  readonly lastEditedAt: number;
  /** The text was restored from a journal and not edited since: only the user saves it. */
  readonly restoredUnsaved: boolean;
  /** Another program's change waits for the user's choice: a write now would decide it for them. */
  readonly externalChange: unknown;
}

export class Autosave {
  #timer: ReturnType<typeof setInterval> | null = null;
  readonly #document: AutosaveDocument;
  readonly #policy: () => { enabled: boolean; intervalMs: number };
  readonly #write: () => Promise<unknown>;

  constructor(
    document: AutosaveDocument,
    policy: () => { enabled: boolean; intervalMs: number },
    write: () => Promise<unknown>,
  ) {
    this.#document = document;
    this.#policy = policy;
    this.#write = write;
  }

  start(): void {
    this.#timer ??= setInterval(() => void this.check(), AUTOSAVE_CHECK_MS);
  }

  stop(): void {
    if (this.#timer) clearInterval(this.#timer);
    this.#timer = null;
  }

  async check(): Promise<void> {
    const { enabled, intervalMs } = this.#policy();
    const doc = this.#document;
    if (!enabled || !doc.path || doc.busy || !doc.dirty || doc.restoredUnsaved || doc.externalChange) return;
    if (Date.now() - doc.lastEditedAt < intervalMs) return;
    await this.#write();
  }
}
