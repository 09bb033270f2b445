// The window title, derived from the document in this one place: a dirty
// mark, the file's stem and the product title. It goes to the window only
// when its text changes.

export const PRODUCT_TITLE = 'Quirevale / 砚舟';

export interface TitledDocument {
  readonly dirty: boolean;
  readonly titleStem: string;
}

export interface TitleHost {
  isDesktop(): boolean;
  setWindowTitle(title: string): Promise<void>;
}

export function windowTitle(doc: TitledDocument): string {
  return `${doc.dirty ? '● ' : ''}${doc.titleStem} — ${PRODUCT_TITLE}`;
}

export class WindowTitle {
  readonly #doc: TitledDocument;
  readonly #host: TitleHost;
  /** The last title sent, or null. */
  lastTitle: string | null = null;
  #stop: (() => void) | null = null;

  constructor(doc: TitledDocument, host: TitleHost) {
    this.#doc = doc;
    this.#host = host;
  }

  get text(): string {
    return windowTitle(this.#doc);
  }

  /** Follows the document until `stop`. */
  start(): void {
    this.#stop ??= $effect.root(() => {
      $effect.pre(() => this.#send(this.text));
    });
  }

  stop(): void {
    this.#stop?.();
    this.#stop = null;
  }

  #send(title: string): void {
    if (title === this.lastTitle) return;
    this.lastTitle = title;
    if (typeof document !== 'undefined') document.title = title;
    if (this.#host.isDesktop()) this.#host.setWindowTitle(title).catch(() => console.error('设置窗口标题失败'));
  }
}
