// The part of a large file not read yet. It holds the file's text as it
// stands (written back unchanged, so a save at any moment writes the file)
// and shows as an area of about its height until the reader's next steps
// replace it with blocks. It cannot be edited, selected or deleted on its own.
import { Node } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { UNREAD_MDAST_TYPE, UNREAD_SOURCE } from '../codec/read/progressiveRead';
import type { JsonNode } from '../codec';

export { UNREAD_SOURCE };
export const UNREAD_LABEL = '正在读取…';

/** An attribute that lives only in the editor's document, never in HTML. */
function documentOnly() {
  return { default: null, rendered: false, parseHTML: () => null };
}

export const UnreadSource = Node.create({
  name: UNREAD_SOURCE,
  group: 'block',
  atom: true,
  selectable: false,
  draggable: false,

  addAttributes() {
    return {
      readFrom: documentOnly(),
      readTo: documentOnly(),
      lines: documentOnly(),
      source: documentOnly(),
      sourceHash: documentOnly(),
      sourceAfter: documentOnly(),
      sourceNext: documentOnly(),
    };
  },

  // Never made from pasted HTML, and a copy of it carries no text.
  parseHTML() {
    return [];
  },

  renderHTML() {
    return ['div', { 'data-type': UNREAD_SOURCE }];
  },

  addNodeView() {
    return ({ node }) => new UnreadSourceView(node);
  },
});

/** What the writer is given for an unread block: a source block of its own kind, its text as it stands. */
export function unreadAsSourceBlock(node: PMNode): JsonNode {
  const { source, sourceHash, sourceAfter, sourceNext } = node.attrs;
  return { type: 'rawBlock', attrs: { mdastType: UNREAD_MDAST_TYPE, source, sourceHash, sourceAfter, sourceNext } };
}

class UnreadSourceView implements NodeView {
  readonly dom: HTMLElement;

  constructor(node: PMNode) {
    this.dom = document.createElement('div');
    this.dom.className = 'qv-unread-source';
    this.dom.contentEditable = 'false';
    this.dom.dataset.type = UNREAD_SOURCE;
    this.dom.textContent = UNREAD_LABEL;
    // About as tall as its lines will be, so the scroll bar tells the truth.
    this.dom.style.height = `${(Math.max(1, Number(node.attrs.lines) || 1) * 1.25).toFixed(1)}em`;
  }

  ignoreMutation(): boolean {
    return true;
  }
}
