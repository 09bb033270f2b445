// What the document session needs from its surroundings. The app's service
// set-up hands in the page's host, editor controller and stores; tests hand
// in their own.
import type { DocumentPlace } from '../../editor/documentPlace';
import type { MergeChoice, OutsideMerge } from '../../editor/outsideMerge';
import type { NoticeSink } from '../Notices.svelte';

export interface PickerOptions {
  title: string;
  filters?: { name: string; extensions: string[] }[];
  defaultPath?: string;
}

export interface SessionHost {
  isDesktop(): boolean;
  readFile(path: string): Promise<string>;
  writeFile(path: string, content: string): Promise<void>;
  watchFile(path: string): Promise<void>;
  unwatchFile(path: string): Promise<void>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
  openPicker(options: PickerOptions): Promise<string | string[] | null>;
  savePicker(options: PickerOptions): Promise<string | null>;
}

/** What would take the open document's place. */
export type Replacing = { kind: 'open'; path: string } | { kind: 'new' };

/** Asks about unsaved edits before the document is replaced (the page's unsaved-edits dialog). */
export interface SessionUnsavedGuard {
  /** True when the document may go: the edits were saved, or the user gave them up. */
  confirmReplace(next: Replacing): Promise<boolean>;
}

export interface SessionEditor {
  hasEditor(): boolean;
  setMarkdown(text: string, place?: DocumentPlace): void;
  getMarkdown(): string;
  /** Pushes changes still waiting in the editor's delay, possibly calling session.setMarkdown. */
  flush(): void;
  /**
   * Brings `disk` (the file as another program left it) into the document
   * block by block, given `base` (the file the document last matched); with
   * `exact`, only when the result writes `disk` byte for byte. Without it,
   * outside changes replace the whole document.
   */
  mergeOutside?(base: string, disk: string, choice: MergeChoice, exact: boolean): Promise<OutsideMerge>;
}

/** The slice of the settings record the session reads. */
export interface SessionSettings {
  readonly value: {
    autosave: { enabled: boolean; intervalMs: number };
    watchExternalChanges: boolean;
  };
}

/** Where the session files what the user opened and saved (the workspace). */
export interface SessionWorkspace {
  readonly lastDirectory: string | null;
  rememberRecent(path: string): Promise<void>;
  /** Remembers the folder last worked in; not awaited. */
  noteDirectory(directory: string): void;
}

/** What the Git status follows of the document (the Git store). */
export interface SessionGit {
  documentOpened(): void;
  documentMoved(): void;
  documentCleared(): void;
}

/** What follows the text the document holds on disk (the offer of unused pictures). */
export interface SessionDiskTexts {
  /** The document now holds `text`: opened, reloaded, new (path null) or restored unsaved. */
  taken(path: string | null, text: string): void;
  /** `text` was written to `path`; the document was at `previousPath` before. */
  written(path: string, text: string, previousPath: string | null): void;
}

export interface SessionDeps {
  host: SessionHost;
  editor: SessionEditor;
  settings: SessionSettings;
  notices: NoticeSink;
  workspace: SessionWorkspace;
  git: SessionGit;
  unsaved: SessionUnsavedGuard;
  diskTexts?: SessionDiskTexts;
}
