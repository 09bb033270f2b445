// What the application root installs on the window: the shortcuts, the
// context-menu suppression and the close guard.
import type { AppServices } from './appContext';
import { errorText } from './gitMessages';
import { onCloseRequested } from './shellServices';
import { installWindowHandlers } from './shortcuts';

export function installAppShortcuts(win: Window, app: AppServices): () => void {
  return installWindowHandlers(win, {
    save: () => app.session.save(),
    saveAs: () => app.session.saveAs(),
    openViaDialog: () => app.session.openViaDialog(),
    newDocumentAfterConfirm: async () => {
      if (await app.session.confirmDiscardIfDirty()) app.session.newDocument();
    },
    openLinkDialog: () => app.panels.openLinkDialog(null),
    toggleFocusMode: () => app.settings.update({ editor: { focusMode: !app.settings.value.editor.focusMode } }),
  });
}

/** Answers a close request: true lets the window close. */
export async function answerCloseRequest(app: AppServices): Promise<boolean> {
  try {
    if (!app.session.hasUnsavedChanges()) return true;
    return await app.closeGuard.confirmClose();
  } catch (error) {
    app.session.emitNotice('error', `关闭前确认失败：${errorText(error)}`);
    return false;
  }
}

export function installCloseGuard(app: AppServices): Promise<() => void> {
  return onCloseRequested(
    () => answerCloseRequest(app),
    () => app.session.hasUnsavedChanges(),
  );
}
