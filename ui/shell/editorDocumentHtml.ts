import { DOMSerializer, type DOMOutputSpec, type Node as PMNode, type Schema } from '@tiptap/pm/model';
import type { EditorController } from '../editor/EditorController.svelte';
import { forEachBlock } from '../editor/deferredBlocks';
import { blockJSON } from '../editor/markdownPieces';
import { UNREAD_SOURCE } from '../editor/unreadSource';

/**
 * The editor's HTML form of every block, drawn or not, as the document's
 * JSON lists them: the editor's own `getHTML` wraps the blocks a large
 * document has not drawn yet in their container, and shows nothing for text
 * not read yet. The elements are made in a document of their own: a picture
 * made in the window's document starts loading at once, web addresses
 * included.
 */
// Formulas as their source only: export typesets them itself, as MathML, so
// typesetting each for the editor's face first would be work thrown away.
const formula =
  (tag: 'span' | 'div', type: string) =>
  (node: PMNode): DOMOutputSpec => [tag, { 'data-type': type, 'data-latex': String(node.attrs.latex ?? '') }];

function exportSerializer(schema: Schema): DOMSerializer {
  const nodes = DOMSerializer.nodesFromSchema(schema);
  if (schema.nodes.mathInline) nodes.mathInline = formula('span', 'mathInline');
  if (schema.nodes.mathBlock) nodes.mathBlock = formula('div', 'mathBlock');
  return new DOMSerializer(nodes, DOMSerializer.marksFromSchema(schema));
}

export function editorDocumentHtml(controller: Pick<EditorController, 'editor'>): string {
  const editor = controller.editor;
  if (!editor) return '';
  const { schema } = editor;
  const serializer = exportSerializer(schema);
  const inert = document.implementation.createHTMLDocument('');
  const container = inert.createElement('div');
  forEachBlock(editor.state.doc, (block) => {
    // Text not read yet is written as the source block it stands for.
    const node = block.type.name === UNREAD_SOURCE ? schema.nodeFromJSON(blockJSON(block)) : block;
    container.append(serializer.serializeNode(node, { document: inert }));
  });
  return container.innerHTML;
}
