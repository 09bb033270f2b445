import { getHTMLFromFragment } from '@tiptap/core';
import type { EditorController } from '../editor/EditorController.svelte';

/**
 * The editor's HTML form of every block, drawn or not. The editor's own
 * `getHTML` wraps the blocks a large document has not drawn yet in their
 * container; the document's JSON lists every block in its place.
 */
export function editorDocumentHtml(controller: Pick<EditorController, 'editor' | 'getJSON'>): string {
  const editor = controller.editor;
  if (!editor) return '';
  const doc = editor.schema.nodeFromJSON(controller.getJSON());
  return getHTMLFromFragment(doc.content, editor.schema);
}
