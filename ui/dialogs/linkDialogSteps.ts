// What the link dialog's buttons do, apart from drawing it: confirm, remove,
// open and close, each reporting through the window's notice.
import type { Editor } from '@tiptap/core';
import { runOnView } from '../editor/editorCommand';
import { isSafeLinkAddress, removeLinkCommand, setLinkCommand } from '../editor/linkEditing';
import { errorText } from '../host/failures';
import type { NoticeSink } from '../shell/Notices.svelte';

export const EMPTY_ADDRESS = '链接地址不能为空';
export const UNSAFE_ADDRESS = '不支持这种链接地址（不能是脚本）：';
export const OPEN_FAILED = '打开链接失败：';

export interface LinkDialogDeps {
  controller: { readonly editor: Editor | null; focus(): void };
  panels: { closeLinkDialog(): void };
  notices: NoticeSink;
  openUrl(href: string): Promise<unknown> | unknown;
}

/** Closes the dialog and gives the keys back to the editor. */
export function closeLinkDialog(deps: LinkDialogDeps): void {
  deps.panels.closeLinkDialog();
  deps.controller.focus();
}

/** Sets the link from the fields; answers whether the dialog closed. */
export function confirmLink(deps: LinkDialogDeps, fields: { href: string; text: string }): boolean {
  const href = fields.href.trim();
  if (!href) {
    deps.notices.error(EMPTY_ADDRESS);
    return false;
  }
  const editor = deps.controller.editor;
  if (editor) {
    if (!isSafeLinkAddress(href)) {
      deps.notices.error(UNSAFE_ADDRESS + href);
      return false;
    }
    runOnView(setLinkCommand({ href, text: fields.text }), editor.view);
  }
  closeLinkDialog(deps);
  return true;
}

export function removeLink(deps: LinkDialogDeps): void {
  const editor = deps.controller.editor;
  if (editor) runOnView(removeLinkCommand, editor.view);
  closeLinkDialog(deps);
}

/** Opens the address with the system's browser; the dialog stays. */
export async function openLink(deps: LinkDialogDeps, href: string): Promise<void> {
  const address = href.trim();
  if (!address) return;
  try {
    await deps.openUrl(address);
  } catch (error) {
    deps.notices.error(OPEN_FAILED + errorText(error));
  }
}
