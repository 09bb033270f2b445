// Helpers for driving a real editor under a DOM implementation: typing goes
// through the same text-input and key-down hooks the browser would reach.
import { Editor, type Extensions, type JSONContent } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { editorExtensions } from '../editorExtensions';
import type { EditorEnvironment } from '../environment';
import { withSourceAttributes } from '../sourceAttributes';
import { EditorController } from '../EditorController.svelte';

// The DOM implementation has no layout; the editor only needs these to exist.
export function installLayoutStubs(): void {
  const rect = { x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON: () => ({}) };
  const proto = globalThis.Range?.prototype as unknown as Record<string, unknown> | undefined;
  if (proto && !proto.getClientRects) proto.getClientRects = () => [];
  if (proto && !proto.getBoundingClientRect) proto.getBoundingClientRect = () => rect;
  const doc = globalThis.document as unknown as Record<string, unknown> | undefined;
  if (doc && !doc.elementFromPoint) doc.elementFromPoint = () => null;
}

export function schemaExtensions(extra: Extensions = [], env?: EditorEnvironment): Extensions {
  return [...withSourceAttributes(editorExtensions({ env })), ...extra];
}

export function createTestEditor(content?: JSONContent | string, extra: Extensions = [], env?: EditorEnvironment): Editor {
  installLayoutStubs();
  const element = document.createElement('div');
  document.body.appendChild(element);
  return new Editor({ element, extensions: schemaExtensions(extra, env), content: content ?? '' });
}

/** Puts a plain cursor at `pos`. */
export function placeCursor(editor: Editor, pos: number): void {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));
}

/** Puts the cursor at the end of the text block whose text is `text`. */
export function cursorAtEndOf(editor: Editor, text: string): void {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && node.isTextblock && node.textContent === text) found = pos + 1 + node.content.size;
    return found < 0;
  });
  if (found < 0) throw new Error(`no text block holds ${JSON.stringify(text)}`);
  placeCursor(editor, found);
}

/** Types `text` character by character as the browser's text input would. */
export function typeText(editor: Editor, text: string): void {
  const { view } = editor;
  for (const character of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp('handleTextInput', (handler) =>
      handler(view, from, to, character, () => view.state.tr.insertText(character, from, to)),
    );
    if (!handled) view.dispatch(view.state.tr.insertText(character, from, to));
  }
}

/** Presses a key through the editor's key handlers; answers whether one handled it. */
export function pressKey(editor: Editor, key: string, modifiers: KeyboardEventInit = {}): boolean {
  const { view } = editor;
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...modifiers });
  return !!view.someProp('handleKeyDown', (handler) => handler(view, event));
}

// The DOM implementation lacks the clipboard event that the editor's paste entry point creates.
if (typeof globalThis.ClipboardEvent === 'undefined' && typeof Event !== 'undefined') {
  (globalThis as Record<string, unknown>).ClipboardEvent = class ClipboardEvent extends Event {
    clipboardData = null;
  };
}

/** A test editor holding `text`, loaded through a controller that reads in the page; the editor is added to `made` for clean-up. */
export function loadedEditor(text: string, made: Editor[]): { controller: EditorController; editor: Editor } {
  const controller = new EditorController();
  const editor = createTestEditor();
  made.push(editor);
  controller.setEditor(editor);
  controller.setMarkdown(text);
  return { controller, editor };
}
