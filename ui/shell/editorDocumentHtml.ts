import { DOMSerializer } from '@tiptap/pm/model';
import type { EditorController } from '../editor/EditorController.svelte';

/**
 * The editor's HTML form of every block, drawn or not. The editor's own
 * `getHTML` wraps the blocks a large document has not drawn yet in their
 * container; the document's JSON lists every block in its place. The
 * elements are made in a document of their own: a picture made in the
 * window's document starts loading at once, web addresses included.
 */
export function editorDocumentHtml(controller: Pick<EditorController, 'editor' | 'getJSON'>): string {
  const editor = controller.editor;
  if (!editor) return '';
  const doc = editor.schema.nodeFromJSON(controller.getJSON());
  const inert = document.implementation.createHTMLDocument('');
  const container = inert.createElement('div');
  container.append(DOMSerializer.fromSchema(editor.schema).serializeFragment(doc.content, { document: inert }));
  return container.innerHTML;
}
