// The folder the user works in, the files used lately and the folder last
// worked in. The lists live in the settings record; the open folder lives
// for the page.
import { errorText } from '../host/failures';
import type { NoticeSink } from './Notices.svelte';
import { parentDir, samePath } from './paths';
import { firstPath } from './session/documentText';
import type { SessionWorkspace } from './session/sessionDeps';

export const RECENT_LIMIT = 20;

export interface WorkspaceSettings {
  readonly value: { lastDirectory: string | null; recentFiles: string[] };
  update(patch: Partial<{ lastDirectory: string | null; recentFiles: string[] }>): Promise<void>;
}

export interface WorkspaceDeps {
  settings: WorkspaceSettings;
  notices: NoticeSink;
  folderPicker(options: { title: string; defaultPath?: string | null }): Promise<string | string[] | null>;
  /** Told when the folder changes; the Git store follows it. */
  folderChanged(folder: string | null): Promise<void>;
}

export class Workspace implements SessionWorkspace {
  folder = $state<string | null>(null);
  readonly #deps: WorkspaceDeps;

  constructor(deps: WorkspaceDeps) {
    this.#deps = deps;
  }

  get recentFiles(): string[] {
    return this.#deps.settings.value.recentFiles;
  }

  get lastDirectory(): string | null {
    return this.#deps.settings.value.lastDirectory;
  }

  async openFolder(): Promise<void> {
    let choice: string | null;
    try {
      // The chooser starts where the user worked last, not in its list of recent places.
      const defaultPath = this.folder ?? this.lastDirectory;
      choice = firstPath(await this.#deps.folderPicker({ title: '选择文件夹', defaultPath }));
    } catch (error) {
      this.#deps.notices.error(errorText(error));
      return;
    }
    if (choice) await this.setFolder(choice);
  }

  async setFolder(folder: string | null): Promise<void> {
    this.folder = folder;
    if (folder !== null) await this.#deps.settings.update({ lastDirectory: folder }).catch(() => {});
    await this.#deps.folderChanged(folder);
  }

  noteDirectory(directory: string): void {
    void this.#deps.settings.update({ lastDirectory: directory }).catch(() => {});
  }

  /** Puts `path` first, once, keeping twenty; stores the list and the folder in one update. */
  async rememberRecent(path: string): Promise<void> {
    const others = this.recentFiles.filter((entry) => !samePath(entry, path));
    await this.#deps.settings
      .update({ recentFiles: [path, ...others].slice(0, RECENT_LIMIT), lastDirectory: parentDir(path) })
      .catch(() => {});
  }

  async forgetRecent(path: string): Promise<void> {
    const kept = this.recentFiles.filter((entry) => !samePath(entry, path));
    await this.#deps.settings.update({ recentFiles: kept }).catch(() => {});
  }

  async clearRecent(): Promise<void> {
    await this.#deps.settings.update({ recentFiles: [] }).catch(() => {});
  }
}
