// The host's watch on the open file, so that changes made by other programs
// reach the session. Failures only reach the console: the document works
// without a watch.

export interface WatchHost {
  isDesktop(): boolean;
  watchFile(path: string): Promise<void>;
  unwatchFile(path: string): Promise<void>;
}

export class FileWatch {
  /** The path the host was asked to watch, or null. */
  path: string | null = null;
  readonly #host: WatchHost;
  readonly #enabled: () => boolean;

  constructor(host: WatchHost, enabled: () => boolean) {
    this.#host = host;
    this.#enabled = enabled;
  }

  attach(path: string | null): void {
    if (!this.#host.isDesktop() || !path || !this.#enabled()) return;
    this.path = path;
    this.#host.watchFile(path).catch(() => console.error('监听文件变化失败'));
  }

  detach(): void {
    const watched = this.path;
    this.path = null;
    if (watched) this.#host.unwatchFile(watched).catch(() => console.error('取消文件监听失败'));
  }

  /** The host dropped the watch itself (the file was removed). */
  forget(): void {
    this.path = null;
  }

  /** Brings the watch on `openPath` in line with the setting. */
  refresh(openPath: string | null): void {
    if (!openPath) return;
    const enabled = this.#enabled();
    if (enabled && this.path !== openPath) this.attach(openPath);
    else if (!enabled && this.path) this.detach();
  }
}
