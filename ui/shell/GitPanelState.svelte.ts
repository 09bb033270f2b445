// What the Git panel holds between openings: the message being written, the
// selected change and its diff, and the outcome of the last commit.
import { errorText } from '../host/failures';
import type { GitChange, GitStatus } from '../host/commands';
import type { NoticeSink } from './Notices.svelte';

export const NO_DIFF_CONTENT = '（无差异内容）';

/** The Git store as the panel uses it. */
export interface PanelGit {
  readonly repoPath: string | null;
  readonly status: GitStatus | null;
  readonly error: string | null;
  refresh(quiet?: boolean): Promise<void>;
  diff(path: string, staged: boolean): Promise<string>;
  commit(message: string): Promise<string>;
  stage(path: string): Promise<void>;
  unstage(path: string): Promise<void>;
  stageAll(): Promise<void>;
}

export interface ChangeSelection {
  path: string;
  staged: boolean;
}

const sameChange = (a: ChangeSelection, b: ChangeSelection) => a.path === b.path && a.staged === b.staged;

export class GitPanelState {
  message = $state('');
  selection = $state<ChangeSelection | null>(null);
  diff = $state('');
  diffLoading = $state(false);
  diffError = $state<string | null>(null);
  committing = $state(false);
  commitError = $state<string | null>(null);
  /** A staging step runs: the staging buttons wait for it. */
  staging = $state(false);
  #diffRequest = 0;

  constructor(
    private readonly git: PanelGit,
    private readonly notices: NoticeSink,
  ) {}

  get canCommit(): boolean {
    return this.git.repoPath !== null && !this.committing && this.message.trim() !== '';
  }

  /** Selects a change and loads its diff; a later selection wins over an earlier one still loading. */
  async select(change: ChangeSelection): Promise<void> {
    if (!this.git.repoPath) return;
    const request = ++this.#diffRequest;
    this.selection = { path: change.path, staged: change.staged };
    this.diffLoading = true;
    this.diffError = null;
    try {
      const text = await this.git.diff(change.path, change.staged);
      if (request !== this.#diffRequest) return;
      this.diff = text.trim() === '' ? NO_DIFF_CONTENT : text;
    } catch (failure) {
      if (request !== this.#diffRequest) return;
      this.diff = '';
      this.diffError = errorText(failure);
    } finally {
      if (request === this.#diffRequest) this.diffLoading = false;
    }
  }

  /** The header's refresh: a selection the new status no longer holds is let go. */
  async refresh(): Promise<void> {
    this.commitError = null;
    await this.git.refresh(false);
    this.#dropVanishedSelection();
  }

  async commit(): Promise<void> {
    if (!this.canCommit) return;
    this.committing = true;
    this.commitError = null;
    try {
      const result = await this.git.commit(this.message.trim());
      this.message = '';
      this.#clearSelection();
      this.notices.info(`提交成功：${result}`);
      await this.git.refresh(false);
      if (this.git.error) this.commitError = this.git.error;
    } catch (failure) {
      this.commitError = errorText(failure);
    } finally {
      this.committing = false;
    }
  }

  /** Moves one change into or out of the index; the selection follows it to its new side. */
  async toggleStaged(change: GitChange): Promise<void> {
    await this.#stagingStep(() => (change.staged ? this.git.unstage(change.path) : this.git.stage(change.path)));
    if (this.selection && sameChange(this.selection, change)) {
      const moved = { path: change.path, staged: !change.staged };
      if (this.#statusHolds(moved)) await this.select(moved);
      else this.#dropVanishedSelection();
    }
  }

  async stageAll(): Promise<void> {
    await this.#stagingStep(() => this.git.stageAll());
    this.#dropVanishedSelection();
  }

  async #stagingStep(step: () => Promise<void>): Promise<void> {
    if (this.staging) return;
    this.staging = true;
    try {
      await step();
    } catch (failure) {
      this.notices.error(errorText(failure));
    } finally {
      this.staging = false;
    }
  }

  #statusHolds(change: ChangeSelection): boolean {
    return (this.git.status?.changes ?? []).some((entry) => sameChange(entry, change));
  }

  #dropVanishedSelection(): void {
    if (this.selection && !this.#statusHolds(this.selection)) this.#clearSelection();
  }

  #clearSelection(): void {
    this.#diffRequest += 1;
    this.selection = null;
    this.diff = '';
    this.diffError = null;
    this.diffLoading = false;
  }
}
