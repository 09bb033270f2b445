// What the page's actions act on: the stores, reached through narrow views
// so that a test can hand in its own.
import type { Editor } from '@tiptap/core';
import type { LinkAtSelection } from '../editor/selectionLink';
import type { NoticeSink } from '../shell/Notices.svelte';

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
    confirmDiscardIfDirty(): Promise<boolean>;
    newDocument(): void;
  };
  workspace: { openFolder(): Promise<void> };
  panels: { openLinkDialog(initial?: LinkAtSelection | null): void };
  settings: {
    readonly value: { editor: { focusMode: boolean } };
    update(patch: { editor?: { focusMode?: boolean } }): Promise<void>;
  };
  notices: NoticeSink;
}
