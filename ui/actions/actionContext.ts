// What the page's actions act on: the stores, reached through narrow views
// so that a test can hand in its own.
import type { Editor } from '@tiptap/core';
import type { LinkAtSelection } from '../editor/selectionLink';
import type { SavedImage } from '../host/commands';
import type { FileDialogOptions } from '../host/shellServices';
import type { NoticeSink } from '../shell/Notices.svelte';
import type { Replacing } from '../shell/session/sessionDeps';
import type { SidebarTab } from '../shell/settingsRecord';

export interface ActionContext {
  controller: {
    readonly editor: Editor | null;
    /** Read first by every query, so views follow each transaction. */
    readonly version: number;
    isActive(name: string, attrs?: Record<string, unknown>): boolean;
    canUndo(): boolean;
    canRedo(): boolean;
  };
  session: {
    save(): Promise<boolean>;
    saveAs(): Promise<boolean>;
    openViaDialog(): Promise<void>;
    confirmDiscardIfDirty(next: Replacing): Promise<boolean>;
    newDocument(): void;
    /** The open document's folder; null while untitled. */
    readonly directory: string | null;
  };
  workspace: { openFolder(): Promise<void>; readonly folder: string | null };
  panels: { openLinkDialog(initial?: LinkAtSelection | null): void; openRecentFilesPanel(): void };
  settings: {
    readonly value: {
      editor: { focusMode: boolean };
      imageAssetDir: string;
      sidebar: { visible: boolean; tab: SidebarTab };
      spellcheck: { enabled: boolean };
    };
    update(patch: {
      editor?: { focusMode?: boolean };
      sidebar?: { visible?: boolean; tab?: SidebarTab };
      spellcheck?: { enabled?: boolean };
    }): Promise<void>;
  };
  notices: NoticeSink;
  /** Keyboard access to the floating toolbars (absent where none are drawn). */
  floatingToolbars?: { isShown(): boolean; focusNext(): boolean };
  /** The find bar (absent where none is drawn). */
  find?: { show(mode: 'find' | 'replace'): void; next(): void; previous(): void; readonly isOpen: boolean };
  /** Reformatting the whole document after a preview (absent where no dialog is drawn). */
  reformat?: { start(): unknown; readonly busy: boolean };
  /** Picking a picture file and copying it into the asset folder. */
  pictures: {
    pickFile(options: FileDialogOptions): Promise<string | null>;
    copyImageToAssets(source: string, projectDir: string, assetDir: string): Promise<SavedImage>;
  };
}
