// The one transient message the status bar shows. Each new notice replaces
// the last; an info notice expires after a while, an error stays until it
// is closed or replaced, and so does a notice that offers an action: the
// writer must have the time to read it and decide.

export const INFO_NOTICE_MS = 6000;

/** A button in the notice: pressing it closes the notice and runs `run`. */
export interface NoticeAction {
  label: string;
  run(): void;
}

export interface Notice {
  kind: 'info' | 'error';
  text: string;
  at: number;
  action?: NoticeAction;
}

/** What a store needs to tell the user something. */
export interface NoticeSink {
  info(text: string): void;
  error(text: string): void;
}

/** A sink that can also offer the user an action. */
export interface OfferingNoticeSink extends NoticeSink {
  offer(text: string, action: NoticeAction): void;
}

export class Notices implements OfferingNoticeSink {
  current = $state<Notice | null>(null);
  #timer: ReturnType<typeof setTimeout> | null = null;

  show(kind: Notice['kind'], text: string, action?: NoticeAction): void {
    this.#cancelExpiry();
    this.current = action ? { kind, text, at: Date.now(), action } : { kind, text, at: Date.now() };
    if (kind === 'info' && !action) {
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

  /** An info notice with a button; it stays until pressed, closed or replaced. */
  offer(text: string, action: NoticeAction): void {
    this.show('info', text, action);
  }

  /** Presses the current notice's button: the notice goes, then its action runs. */
  runAction(): void {
    const action = this.current?.action;
    if (!action) return;
    this.clear();
    action.run();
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
