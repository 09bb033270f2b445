// The window as the user leaves it — the sidebar's folder, the document and
// where they were in it — kept in the settings, so that a start without a
// file takes up where the last run ended.
import { untrack } from 'svelte';
import type { ViewPosition } from '../editor/viewPosition';
import { samePath } from './paths';
import type { Settings } from './settingsRecord';

export interface LastSessionDeps {
  settings: {
    readonly value: Pick<Settings, 'lastDirectory' | 'session'>;
    update(patch: { session: Partial<Settings['session']> }): Promise<void>;
  };
  document: { readonly path: string | null; open(path: string): Promise<void> };
  workspace: { readonly folder: string | null; setFolder(folder: string): Promise<void> };
  view: { viewPosition(): ViewPosition | null; restoreView(position: ViewPosition): void };
  /** Whether anything is at `path`; false when that cannot be known. */
  exists(path: string): Promise<boolean>;
}

export class LastSession {
  readonly #deps: LastSessionDeps;

  constructor(deps: LastSessionDeps) {
    this.#deps = deps;
  }

  /**
   * Reopens the last folder (the folder last worked in when none was
   * recorded) and the last document at its position, unless the user turned
   * that off. What no longer exists is left out without a word. Answers the
   * document reopened, or null.
   */
  async restore(): Promise<string | null> {
    const { session, lastDirectory } = this.#deps.settings.value;
    if (!session.restore) return null;
    const folder = session.folder ?? lastDirectory;
    const { document } = session;
    const there = (path: string | null) => (path ? this.#deps.exists(path).catch(() => false) : Promise.resolve(false));
    const [folderThere, documentThere] = await Promise.all([there(folder), there(document)]);
    // The tree and the Git status of the folder arrive beside the document.
    if (folder && folderThere) void this.#deps.workspace.setFolder(folder);
    if (!document || !documentThere) return null;
    await this.#deps.document.open(document);
    if (!samePath(this.#deps.document.path, document)) return null;
    if (session.view) this.#deps.view.restoreView(session.view);
    return document;
  }

  /** Records the folder, the document and where the reader is in it, as the window closes. */
  remember(): Promise<void> {
    const path = this.#deps.document.path;
    const view = path ? this.#deps.view.viewPosition() : null;
    return this.#record(this.#deps.workspace.folder, path, view);
  }

  /**
   * From now on records each change of folder or document as it happens, so
   * a run that ends without closing still leaves the document it was on;
   * answers the stop.
   */
  follow(): () => void {
    return $effect.root(() => {
      $effect(() => {
        const folder = this.#deps.workspace.folder;
        const path = this.#deps.document.path;
        // The record is written through the settings it would otherwise follow.
        untrack(() => void this.#record(folder, path, null));
      });
    });
  }

  #record(folder: string | null, document: string | null, view: ViewPosition | null): Promise<void> {
    return this.#deps.settings.update({ session: { folder, document, view } }).catch(() => {});
  }
}
