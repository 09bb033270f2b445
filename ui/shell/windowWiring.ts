// What the application root installs on the window: the action table's
// keys, the context-menu suppression and the close guard.
import type { Action } from '../actions/action';
import { runAction } from '../actions/action';
import type { ActionContext } from '../actions/actionContext';
import { matchesShortcut } from '../actions/shortcuts';
import { errorText } from '../host/failures';
import { onCloseRequested } from '../host/shellServices';
import type { AppServices } from './appContext';

/**
 * Installs the key handler and the context-menu suppression; answers the
 * removal. A key press something else handled (the editor's own binding of
 * the same action) is left alone, so an action never runs twice.
 */
export function installWindowHandlers(win: Window, actions: readonly Action[], context: ActionContext): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.defaultPrevented) return;
    const action = actions.find((entry) => entry.shortcut && matchesShortcut(entry.shortcut, event));
    if (!action || !runAction(action, context)) return;
    event.preventDefault();
  };
  const onContextMenu = (event: MouseEvent) => {
    if (event.defaultPrevented) return;
    const target = event.target as Element | null;
    if (target?.closest?.('input, textarea')) return;
    event.preventDefault();
  };
  win.addEventListener('keydown', onKey);
  win.addEventListener('contextmenu', onContextMenu);
  return () => {
    win.removeEventListener('keydown', onKey);
    win.removeEventListener('contextmenu', onContextMenu);
  };
}

export function installAppShortcuts(win: Window, app: AppServices): () => void {
  return installWindowHandlers(win, app.actions, app.actionContext);
}

/**
 * Answers a close request: true lets the window close, once the folder and
 * the document the user leaves are recorded for the next start.
 */
export async function answerCloseRequest(app: AppServices): Promise<boolean> {
  try {
    const closing = !app.session.hasUnsavedChanges() || (await app.closeGuard.confirmClose());
    if (closing) await app.lastSession.remember();
    return closing;
  } catch (error) {
    app.notices.error(`关闭前确认失败：${errorText(error)}`);
    return false;
  }
}

export function installCloseGuard(app: AppServices): Promise<() => void> {
  return onCloseRequested(
    () => answerCloseRequest(app),
    () => app.session.hasUnsavedChanges(),
  );
}
