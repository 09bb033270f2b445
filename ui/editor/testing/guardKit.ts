// A real editor with the delete guard, loaded from Markdown, and the keys and
// selections a user makes to delete things.
import type { Editor } from '@tiptap/core';
import { NodeSelection, TextSelection } from '@tiptap/pm/state';
import { DeleteIntent } from '../deleteIntent';
import type { DeleteConflict, DeleteIntentHost, DeleteIntentSettings } from '../deleteIntent';
import { EditorController } from '../EditorController.svelte';
import { createTestEditor } from './editorKit';

export const DEFAULT_GUARD_SETTINGS: DeleteIntentSettings = {
  mode: 'always',
  structures: ['table', 'image', 'mermaid', 'listItem', 'codeBlock'],
  rememberLastChoice: false,
  rememberWindowMs: 3000,
};

export interface GuardedEditor {
  editor: Editor;
  controller: EditorController;
  presented: DeleteConflict[];
  settings: DeleteIntentSettings;
}

/** An editor holding `markdown`, whose guard records what it would ask instead of asking. */
export function guardedEditor(markdown: string, made: Editor[], settings: Partial<DeleteIntentSettings> = {}, host?: DeleteIntentHost): GuardedEditor {
  const presented: DeleteConflict[] = [];
  const current = { ...DEFAULT_GUARD_SETTINGS, ...settings };
  const recording: DeleteIntentHost = host ?? { settings: () => current, present: (conflict) => presented.push(conflict) };
  const editor = createTestEditor(undefined, [DeleteIntent.configure({ host: recording })]);
  made.push(editor);
  const controller = new EditorController();
  controller.setEditor(editor);
  controller.setMarkdown(markdown);
  return { editor, controller, presented, settings: current };
}

/** The range of the `nth` node of `type`, in document order. */
export function nodeRange(editor: Editor, type: string, nth = 0): { from: number; to: number } {
  let seen = 0;
  let found: { from: number; to: number } | null = null;
  editor.state.doc.descendants((node, pos) => {
    if (found) return false;
    if (node.type.name === type && seen++ === nth) found = { from: pos, to: pos + node.nodeSize };
    return !found;
  });
  if (!found) throw new Error(`no ${type} number ${nth}`);
  return found;
}

/** Puts the cursor inside the `nth` empty paragraph. */
export function cursorInEmptyParagraph(editor: Editor, nth = 0): void {
  let seen = 0;
  let pos = -1;
  editor.state.doc.descendants((node, at) => {
    if (pos >= 0) return false;
    if (node.type.name === 'paragraph' && node.content.size === 0 && seen++ === nth) pos = at + 1;
    return pos < 0;
  });
  if (pos < 0) throw new Error(`no empty paragraph number ${nth}`);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));
}

export function selectRange(editor: Editor, from: number, to: number): void {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
}

export function selectNode(editor: Editor, pos: number): void {
  editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, pos)));
}

/** Presses a key on the editor's element, as the browser delivers it. */
export function press(editor: Editor, key: string, init: KeyboardEventInit = {}): void {
  editor.view.dom.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
}
