// Keeps the editor's change marks in step with the file as last committed:
// after the document is opened, saved or reloaded, and after the file's Git
// state changes (a commit, a stage, a checkout), the committed text is read
// and the document's blocks compared with it, away from the page's thread.
// A file outside a repository, or never committed, has nothing to compare
// with and shows no marks.
import type { BlockChange } from '../codec/compare/blockChanges';
import type { WrittenBlocks } from '../editor/markdownPieces';
import type { GitStatus, HeadText } from '../host/commands';
import { errorText } from '../host/failures';
import { gitMarkFor } from './gitChangeMark';
import { splitByteOrderMark } from './session/documentText';

/** How long after the last part of a read arrives the comparison waits for the next. */
export const READ_SETTLE_MS = 250;

export interface ChangeMarkEditor {
  /** Raised on every editor transaction. */
  readonly version: number;
  writtenBlocks(): WrittenBlocks | null;
  showChangeMarks(blocks: WrittenBlocks, changes: readonly BlockChange[]): void;
}

export interface ChangeMarkDeps {
  editor: ChangeMarkEditor;
  comparer: { compare(current: string[], committed: string): Promise<BlockChange[] | null> };
  headText(repoPath: string, path: string): Promise<HeadText>;
  document: { readonly path: string | null; readonly lastSavedAt: number | null };
  git: { readonly repoPath: string | null; readonly available: boolean; readonly status: GitStatus | null };
}

const NO_BLOCKS: WrittenBlocks = { nodes: [], texts: [] };

export class ChangeMarkStore {
  /** How many marks the editor shows. */
  count = $state(0);
  /** The document is still being read: the comparison waits for its blocks. */
  waitingForRead = $state(false);

  readonly #deps: ChangeMarkDeps;
  #running = false;
  #again = false;

  constructor(deps: ChangeMarkDeps) {
    this.#deps = deps;
  }

  /** What, when it changes, calls for a new comparison. */
  get trigger(): string {
    const { document, git } = this.#deps;
    const status = git.status;
    const mark = document.path ? gitMarkFor(document.path, status?.changes) : null;
    return JSON.stringify([document.path, document.lastSavedAt, git.repoPath, git.available, status?.branch, status?.ahead, mark]);
  }

  /** Follows the document and its Git state until the answer is called. */
  start(): () => void {
    return $effect.root(() => {
      // The status is replaced on every poll; only a change of what matters compares again.
      const trigger = $derived(this.trigger);
      $effect(() => {
        void trigger;
        queueMicrotask(() => void this.update());
      });
      // A file still being read is compared once its parts stop arriving.
      $effect(() => {
        if (!this.waitingForRead) return;
        void this.#deps.editor.version;
        const timer = setTimeout(() => void this.update(), READ_SETTLE_MS);
        return () => clearTimeout(timer);
      });
    });
  }

  /** Compares the document with its committed text and shows the result; one comparison at a time, the newest state wins. */
  async update(): Promise<void> {
    if (this.#running) {
      this.#again = true;
      return;
    }
    this.#running = true;
    try {
      do {
        this.#again = false;
        await this.#compareOnce();
      } while (this.#again);
    } finally {
      this.#running = false;
    }
  }

  async #compareOnce(): Promise<void> {
    const { editor, comparer, document, git } = this.#deps;
    const path = document.path;
    const repoPath = git.repoPath;
    if (!path || !repoPath || !git.available) return this.#clear();
    const committed = await this.#committedText(repoPath, path);
    if (committed === null) return this.#clear();
    const blocks = editor.writtenBlocks();
    this.waitingForRead = blocks === null;
    if (!blocks) return;
    const changes = await comparer.compare(blocks.texts, committed);
    // Superseded, or the document moved on to another file meanwhile.
    if (!changes || document.path !== path) return;
    editor.showChangeMarks(blocks, changes);
    this.count = changes.length;
  }

  async #committedText(repoPath: string, path: string): Promise<string | null> {
    try {
      const head = await this.#deps.headText(repoPath, path);
      return head.tracked ? splitByteOrderMark(head.text).body : null;
    } catch (error) {
      console.warn('[quirevale] the committed text could not be read; no change marks', errorText(error));
      return null;
    }
  }

  #clear(): void {
    this.waitingForRead = false;
    if (this.count === 0) return;
    this.#deps.editor.showChangeMarks(NO_BLOCKS, []);
    this.count = 0;
  }
}
