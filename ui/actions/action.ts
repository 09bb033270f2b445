// One entry of the page's action table: what the toolbar, the window's keys
// and the editor's keys (and later the menus) all read.
import { errorText } from '../host/failures';
import { runOnView, type EditorCommand } from '../editor/editorCommand';
import type { EditorKeyBinding } from '../editor/environment';
import type { ActionContext } from './actionContext';
import { matchesShortcut, type Shortcut } from './shortcuts';

export interface Action {
  id: string;
  label: string;
  icon?: string;
  /** The tooltip; the label when absent. */
  tip?: string;
  shortcut?: Shortcut;
  /** Whether it applies now; absent, always. */
  enabled?(context: ActionContext): boolean;
  /** Whether it is on at the selection (a pressed button); absent, never. */
  active?(context: ActionContext): boolean;
  /** An editor command; it runs against the editor's view. */
  command?: EditorCommand;
  /** A page operation, for actions that are no editor command. */
  run?(context: ActionContext): unknown;
}

export function isEnabled(action: Action, context: ActionContext): boolean {
  return action.enabled?.(context) ?? true;
}

export function isActive(action: Action, context: ActionContext): boolean {
  return action.active?.(context) ?? false;
}

/** Runs an action that applies; answers whether it ran. Failures become error notices. */
export function runAction(action: Action, context: ActionContext): boolean {
  if (!isEnabled(action, context)) return false;
  try {
    if (action.command) {
      const view = context.controller.editor?.view;
      return view ? runOnView(action.command, view) : false;
    }
    const result = action.run?.(context);
    if (result instanceof Promise) result.catch((error) => context.notices.error(errorText(error)));
    return true;
  } catch (error) {
    context.notices.error(errorText(error));
    return true;
  }
}

/** The table's keys as the editor binds them: each runs its action and ends the key press. */
export function editorKeyBindings(actions: readonly Action[], context: ActionContext): EditorKeyBinding[] {
  return actions
    .filter((action) => action.shortcut)
    .map((action) => ({
      matches: (event) => matchesShortcut(action.shortcut!, event),
      command: (_state, dispatch) => {
        if (!isEnabled(action, context)) return false;
        if (dispatch) runAction(action, context);
        return true;
      },
    }));
}
