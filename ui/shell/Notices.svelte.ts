// The one transient message the status bar shows. Each new notice replaces
// the last; an info notice expires after a while, an error stays until it
// is closed or replaced.

export const INFO_NOTICE_MS = 6000;

export interface Notice {
  kind: 'info' | 'error';
  text: string;
  at: number;
}

/** What a store needs to tell the user something. */
export interface NoticeSink {
  info(text: string): void;
  error(text: string): void;
}

export class Notices implements NoticeSink {
  current = $state<Notice | null>(null);
  #timer: ReturnType<typeof setTimeout> | null = null;

  show(kind: Notice['kind'], text: string): void {
    this.#cancelExpiry();
    this.current = { kind, text, at: Date.now() };
    if (kind === 'info') {
      this.#timer = setTimeout(() => {
        this.current = null;
        this.#timer = null;
      }, INFO_NOTICE_MS);
    }
  }

  info(text: string): void {
    this.show('info', text);
  }

  error(text: string): void {
    this.show('error', text);
  }

  clear(): void {
    this.#cancelExpiry();
    this.current = null;
  }

  /** Drops the expiry timer; the page never does this, tests do. */
  stop(): void {
    this.#cancelExpiry();
  }

  #cancelExpiry(): void {
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
  }
}
