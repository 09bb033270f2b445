// The Git status of the current repository, kept fresh by polling, and the
// panel's diff and commit. The repository is the open folder, else the open
// file's folder.
import type { GitStatus } from '../host/commands';
import { errorText, failureCode } from '../host/failures';
import { gitUserMessage } from './gitMessages';
import type { NoticeSink } from './Notices.svelte';
import type { SessionGit } from './session/sessionDeps';

export type { GitChange, GitStatus } from '../host/commands';

export const GIT_POLL_MS = 1500;

export interface GitHost {
  isDesktop(): boolean;
  /** True while the page is not visible (minimised window). */
  isHidden(): boolean;
  gitStatus(repoPath: string): Promise<GitStatus>;
  gitDiff(repoPath: string, path: string, staged: boolean): Promise<string>;
  gitCommit(repoPath: string, message: string): Promise<string>;
  gitStage(repoPath: string, path: string): Promise<unknown>;
  gitUnstage(repoPath: string, path: string): Promise<unknown>;
  gitStageAll(repoPath: string): Promise<unknown>;
}

export interface GitStoreDeps {
  host: GitHost;
  notices: NoticeSink;
  /** The repository to follow: the open folder, else the open file's folder. */
  repoPath(): string | null;
}

export class GitStore implements SessionGit {
  status = $state<GitStatus | null>(null);
  /** True once a query succeeded; false after a not-a-repository outcome or a clear. */
  available = $state(false);
  /** The user message of the last failed query; a folder outside any repository is no failure. */
  error = $state<string | null>(null);
  busy = $state(false);

  readonly #deps: GitStoreDeps;
  #timer: ReturnType<typeof setInterval> | null = null;

  constructor(deps: GitStoreDeps) {
    this.#deps = deps;
  }

  get repoPath(): string | null {
    return this.#deps.repoPath();
  }

  get polling(): boolean {
    return this.#timer !== null;
  }

  /** Queries the status; a quiet query reports failures only in `error`. Dropped while one runs. */
  async refresh(quiet = false): Promise<void> {
    const repoPath = this.repoPath;
    if (!repoPath || this.busy) return;
    this.busy = true;
    try {
      this.status = await this.#deps.host.gitStatus(repoPath);
      this.available = true;
      this.error = null;
      this.startPolling();
    } catch (failure) {
      if (failureCode(failure) === 'NOT_A_REPO') {
        this.clear();
      } else {
        this.error = gitUserMessage(errorText(failure));
        if (!quiet) this.#deps.notices.error(this.error);
      }
    } finally {
      this.busy = false;
    }
  }

  startPolling(): void {
    const { host } = this.#deps;
    if (this.#timer || !host.isDesktop() || !this.repoPath || this.error !== null) return;
    this.#timer = setInterval(() => {
      if (!host.isHidden()) void this.refresh(true);
    }, GIT_POLL_MS);
  }

  stopPolling(): void {
    if (this.#timer) clearInterval(this.#timer);
    this.#timer = null;
  }

  clear(): void {
    this.status = null;
    this.available = false;
    this.error = null;
    this.stopPolling();
  }

  /** The workspace folder changed: follow the new repository loudly, or forget Git without one. */
  async folderChanged(folder: string | null): Promise<void> {
    if (folder === null) {
      this.clear();
      return;
    }
    this.startPolling();
    await this.refresh(false);
  }

  documentOpened(): void {
    this.startPolling();
    void this.refresh(true);
  }

  documentMoved(): void {
    void this.refresh(true);
  }

  documentCleared(): void {
    if (!this.repoPath) this.clear();
  }

  /** The diff of one file; rejects with the user message. */
  diff(path: string, staged: boolean): Promise<string> {
    return this.#inRepository((repo) => this.#deps.host.gitDiff(repo, path, staged));
  }

  /** Commits what is staged with `message`; rejects with the user message. The caller refreshes, loudly. */
  commit(message: string): Promise<string> {
    return this.#inRepository((repo) => this.#deps.host.gitCommit(repo, message));
  }

  /** Stages one file (its path as the status gives it), then refreshes; rejects with the user message. */
  async stage(path: string): Promise<void> {
    await this.#inRepository((repo) => this.#deps.host.gitStage(repo, path));
    await this.refresh(true);
  }

  async unstage(path: string): Promise<void> {
    await this.#inRepository((repo) => this.#deps.host.gitUnstage(repo, path));
    await this.refresh(true);
  }

  async stageAll(): Promise<void> {
    await this.#inRepository((repo) => this.#deps.host.gitStageAll(repo));
    await this.refresh(true);
  }

  async #inRepository<T>(run: (repoPath: string) => Promise<T>): Promise<T> {
    const repoPath = this.repoPath;
    if (!repoPath) throw gitUserMessage('NOT_A_REPO|');
    try {
      return await run(repoPath);
    } catch (failure) {
      throw gitUserMessage(errorText(failure));
    }
  }

  stop(): void {
    this.stopPolling();
  }
}
