// What the editor is handed by the page instead of reaching for the page's
// objects itself: settings, panels, host commands, the document's folder,
// the renderers, the key bindings of the page's actions and node views.
import type { NodeViewRenderer } from '@tiptap/core';
import type { SavedImage } from '../host/commands';
import { IMAGE_PREVIEW_REFUSAL } from '../host/preview';
import type { FileDrop, SpellingVerdict } from '../host/shellServices';
import type { Unlisten } from '../host/transport';
import { renderServices, type RenderServices } from '../render';
import type { ContextMenuItem } from './contextMenu/contextMenuItem';
import type { DeleteIntentHost } from './deleteIntent/deleteConflict';
import type { EditorCommand } from './editorCommand';
import type { LinkAtSelection } from './selectionLink';

export interface EditorSettingsView {
  readonly value: { editor: { fontSize: number; focusMode: boolean } };
}

/** A change mark the user clicked: what the block was at the last commit, and where the mark is. */
export interface CommittedBlockView {
  kind: 'added' | 'changed' | 'removed';
  /** The committed Markdown the block stands in place of (empty for a new block). */
  committed: string;
  anchor: { left: number; top: number; right: number; bottom: number };
}

export interface EditorPanels {
  openLinkDialog(initial?: LinkAtSelection | null): void;
  /** Shows a picture of the document full-window (its `src` as stored). */
  openImage(src: string, alt: string): void;
  /** Shows the committed text behind a change mark. */
  showCommittedBlock(view: CommittedBlockView): void;
}

/** Where pictures the user adds are copied: the project folder and the asset folder's name in it. */
export interface AssetTargets {
  projectDir: string | null;
  assetDir: string;
}

/** What pasting and dropping pictures need from the page and the host. */
export interface EditorPictureHost {
  isDesktop(): boolean;
  assetTargets(): AssetTargets;
  saveImageBytes(bytes: Uint8Array, projectDir: string, extension: string, assetDir: string): Promise<SavedImage>;
  copyImageToAssets(source: string, projectDir: string, assetDir: string): Promise<SavedImage>;
  /** The clipboard's picture as PNG bytes; fails when there is none. */
  readClipboardImage(): Promise<Uint8Array>;
  /** Hears files dropped onto the window from the desktop. */
  onFileDrop(handler: (drop: FileDrop) => void): Promise<Unlisten>;
  /** Shows a failure to add a picture where the user looks. */
  report(message: string): void;
}

/** A picture host for a page without the desktop: everything refuses, no drop ever arrives. */
export const previewPictureHost: EditorPictureHost = {
  isDesktop: () => false,
  assetTargets: () => ({ projectDir: null, assetDir: 'assets' }),
  saveImageBytes: () => Promise.reject(IMAGE_PREVIEW_REFUSAL),
  copyImageToAssets: () => Promise.reject(IMAGE_PREVIEW_REFUSAL),
  readClipboardImage: () => Promise.reject(IMAGE_PREVIEW_REFUSAL),
  onFileDrop: async () => () => {},
  report: () => {},
};

/** Host services the editor calls. */
export interface EditorHostCommands {
  /** Opens an address with the system's handler. */
  openUrl(href: string): Promise<unknown> | unknown;
}

/** What the editor's context menu needs from the page besides the panels and the opener. */
export interface EditorMenuHost {
  /** Shows the menu at a point of the window; an empty list closes it. */
  open(x: number, y: number, items: readonly ContextMenuItem[]): void;
  /** Puts `items` in place of the open menu's entries, only while it still shows `shown`. */
  update(shown: readonly ContextMenuItem[], items: readonly ContextMenuItem[]): void;
  /** The window's clipboard ("" when it holds no text). */
  readClipboardText(): Promise<string>;
  writeClipboardText(text: string): Promise<void>;
  /** Tells the user that an entry could not do its work. */
  reportError(message: string): void;
}

export const NO_CLIPBOARD = '没有可用的剪贴板';

/** The spell checker, as the context menu asks it about the word under the pointer. */
export interface EditorSpelling {
  lookUp(word: string): Promise<SpellingVerdict>;
}

/** A key of the page's action table as the editor binds it. */
export interface EditorKeyBinding {
  matches(event: KeyboardEvent): boolean;
  command: EditorCommand;
}

export interface EditorEnvironment {
  settings: EditorSettingsView;
  panels: EditorPanels;
  host: EditorHostCommands;
  /** The folder of the open document, or null for an untitled one. */
  documentFolder(): string | null;
  pictures: EditorPictureHost;
  render: RenderServices;
  /** Tried in order before the editor's own keys; a binding that runs ends the key press. */
  keyBindings: readonly EditorKeyBinding[];
  /** Node views by node name, drawn instead of the node's HTML form. */
  nodeViews: Readonly<Record<string, NodeViewRenderer>>;
  /** The context menu's popup and the clipboard it uses. */
  menu: EditorMenuHost;
  spelling: EditorSpelling;
  /** Where the delete guard asks about refused changes; null lets every change through. */
  deleteIntent: DeleteIntentHost | null;
}

export const NO_URL_OPENER = '没有可用的系统打开方式';

/** An environment with nothing attached, completed by `parts` (tests and tools). */
export function editorEnvironment(parts: Partial<EditorEnvironment> = {}): EditorEnvironment {
  return {
    settings: { value: { editor: { fontSize: 16, focusMode: false } } },
    panels: { openLinkDialog: () => {}, openImage: () => {}, showCommittedBlock: () => {} },
    host: { openUrl: () => Promise.reject(new Error(NO_URL_OPENER)) },
    documentFolder: () => null,
    pictures: previewPictureHost,
    render: renderServices,
    keyBindings: [],
    nodeViews: {},
    menu: {
      open: () => {},
      update: () => {},
      readClipboardText: () => Promise.reject(new Error(NO_CLIPBOARD)),
      writeClipboardText: () => Promise.reject(new Error(NO_CLIPBOARD)),
      reportError: () => {},
    },
    spelling: { lookUp: async () => ({ misspelled: false, suggestions: [] }) },
    deleteIntent: null,
    ...parts,
  };
}
