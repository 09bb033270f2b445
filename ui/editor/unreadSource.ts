// The part of a large file not read yet. It holds the file's text as it
// stands (written back unchanged, so a save at any moment writes the file)
// and shows as an area of about its height until the reader's next steps
// replace it with blocks. It cannot be edited, selected or deleted on its own.
import { Node, type Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { UNREAD_MDAST_TYPE, UNREAD_SOURCE } from '../codec/read/progressiveRead';
import type { JsonNode } from '../codec';
import { scrollParent, viewportMiddleWithin } from './viewAnchor';

export { UNREAD_SOURCE };
export const UNREAD_LABEL = '正在读取…';

/** How far outside the viewport an unread area asks to be read next. */
const ASK_AHEAD = '100% 0px';

export interface UnreadSourceStorage {
  /** Asks for the text around `offset` to be read next; set by whoever reads the document. */
  wantRead: ((offset: number) => void) | null;
}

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
    return ['div', { 'data-type': UNREAD_SOURCE, spellcheck: 'false' }];
  },

  addStorage(): UnreadSourceStorage {
    return { wantRead: null };
  },

  addNodeView() {
    return ({ node, editor }) => new UnreadSourceView(node, editor);
  },
});

/** What the writer is given for an unread block: a source block of its own kind, its text as it stands. */
export function unreadAsSourceBlock(node: PMNode): JsonNode {
  const { source, sourceHash, sourceAfter, sourceNext } = node.attrs;
  return { type: 'rawBlock', attrs: { mdastType: UNREAD_MDAST_TYPE, source, sourceHash, sourceAfter, sourceNext } };
}

/**
 * About the height the text will take once read and drawn, in em: lines of
 * about 90 characters, blank lines and block margins taking half a line each.
 */
function estimatedHeightEm(node: PMNode): number {
  const characters = Math.max(0, Number(node.attrs.readTo) - Number(node.attrs.readFrom)) || 0;
  const lines = Math.max(1, Number(node.attrs.lines) || 1);
  return (characters / 90 + lines / 2) * 1.7;
}

/** Shows an area of about the text's height; while it is in reach of the viewport, asks for the part in view to be read first. */
class UnreadSourceView implements NodeView {
  readonly dom: HTMLElement;
  #observer: IntersectionObserver | null = null;
  #root: HTMLElement | null = null;
  #asking = false;
  readonly #onScroll = () => this.#askSoon();

  constructor(
    private readonly node: PMNode,
    private readonly editor: Editor,
  ) {
    this.dom = document.createElement('div');
    this.dom.className = 'qv-unread-source';
    this.dom.contentEditable = 'false';
    this.dom.dataset.type = UNREAD_SOURCE;
    this.dom.textContent = UNREAD_LABEL;
    this.dom.style.height = `${estimatedHeightEm(node).toFixed(1)}em`;
    queueMicrotask(() => this.#observe());
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.#observer?.disconnect();
    this.#observer = null;
    this.#root?.removeEventListener('scroll', this.#onScroll);
  }

  #observe(): void {
    if (typeof IntersectionObserver === 'undefined' || !this.dom.isConnected) return;
    this.#root = scrollParent(this.dom);
    this.#observer = new IntersectionObserver(
      (entries) => {
        const near = entries[entries.length - 1]?.isIntersecting ?? false;
        // While in reach, every scroll may move the wanted place within the area.
        if (near) {
          this.#root?.addEventListener('scroll', this.#onScroll, { passive: true });
          this.#askSoon();
        } else {
          this.#root?.removeEventListener('scroll', this.#onScroll);
        }
      },
      { root: this.#root, rootMargin: ASK_AHEAD },
    );
    this.#observer.observe(this.dom);
  }

  /** In the next frame, at most once per frame: the offset in the text at the middle of the viewport. */
  #askSoon(): void {
    if (this.#asking) return;
    this.#asking = true;
    requestAnimationFrame(() => {
      this.#asking = false;
      const storage = (this.editor.storage as unknown as Record<string, UnreadSourceStorage | undefined>)[UNREAD_SOURCE];
      if (!this.dom.isConnected || !storage?.wantRead) return;
      const fraction = viewportMiddleWithin(this.dom, this.#root);
      const from = Number(this.node.attrs.readFrom);
      const to = Number(this.node.attrs.readTo);
      storage.wantRead(Math.round(from + fraction * (to - from)));
    });
  }
}
