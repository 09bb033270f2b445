// Commands in ProseMirror's one shape, so that the page's action table, the
// editor's keys and later the menus run them alike.
import type { ChainedCommands, Editor } from '@tiptap/core';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

/** Without `dispatch` a command only answers whether it could run now. */
export type EditorCommand = (state: EditorState, dispatch?: (tr: Transaction) => void, view?: EditorView) => boolean;

/** The editor framework's object behind a view; the framework puts it on the view's element. */
export function editorOfView(view: EditorView | undefined): Editor | null {
  const editor = (view?.dom as (HTMLElement & { editor?: Editor }) | undefined)?.editor;
  return editor && !editor.isDestroyed ? editor : null;
}

/**
 * A command of the editor framework (a chain such as `c => c.toggleBold()`)
 * in ProseMirror's shape. It runs through the framework's own chain, which
 * focuses the editor first and dispatches through the view, so it needs the view.
 */
export function chainCommand(build: (chain: ChainedCommands) => ChainedCommands): EditorCommand {
  return (_state, dispatch, view) => {
    const editor = editorOfView(view);
    if (!editor) return false;
    if (!dispatch) return build(editor.can().chain()).run();
    return build(editor.chain().focus()).run();
  };
}

/** Runs a command against the view, as a key binding or a button would. */
export function runOnView(command: EditorCommand, view: EditorView): boolean {
  return command(view.state, (tr) => view.dispatch(tr), view);
}
