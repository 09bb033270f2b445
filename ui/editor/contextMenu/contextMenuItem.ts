// One entry of the editor's context menu and what the entries need from the
// page: the opener, the clipboard, the link dialog, the picture viewer and a
// place to tell the user about a failure.
import type { LinkAtSelection } from '../selectionLink';

export interface ContextMenuItem {
  /** Stable identifier, also on the entry's element. */
  id: string;
  label: string;
  /** A name of the page's icon set. */
  icon?: string;
  /** Shown right-aligned, for information only. */
  shortcut?: string;
  danger?: boolean;
  disabled?: boolean;
  /** A separator line before the entry (never drawn before the first). */
  separatorBefore?: boolean;
  run(): unknown;
}

/** Where the menu was asked for: the element under the pointer and its window coordinates. */
export interface MenuPointer {
  target: EventTarget | null;
  clientX: number;
  clientY: number;
  /** The document position, when known: a menu asked for from the keyboard opens at the cursor. */
  pos?: number;
  /** The node the position is inside (a selected node), when known. */
  inside?: number;
}

export interface ContextMenuServices {
  openUrl(href: string): Promise<unknown> | unknown;
  readClipboardText(): Promise<string>;
  writeClipboardText(text: string): Promise<void>;
  openLinkDialog(initial: LinkAtSelection): void;
  openImage(src: string, alt: string): void;
  /** Shows a failure the user must see. */
  reportError(message: string): void;
}
