// A picture among text: the same address rules as the picture block, and a
// visible mark when it cannot be loaded (the text around it never changes).
import type { NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';

class ImageInlineView implements NodeView {
  readonly dom: HTMLImageElement;
  private node: PMNode;

  constructor(node: PMNode, private readonly imageUrl: (src: string) => string) {
    this.node = node;
    const img = document.createElement('img');
    img.className = 'qv-image-inline';
    img.dataset.testid = 'image-inline';
    img.draggable = false;
    img.addEventListener('error', () => img.classList.add('is-broken'));
    this.dom = img;
    this.show();
  }

  private show(): void {
    const { src, alt, title } = this.node.attrs;
    const stored = typeof src === 'string' ? src : '';
    this.dom.classList.remove('is-broken');
    this.dom.alt = typeof alt === 'string' ? alt : '';
    this.dom.title = typeof title === 'string' ? title : '';
    this.dom.src = this.imageUrl(stored);
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    const changed = node.attrs.src !== this.node.attrs.src || node.attrs.alt !== this.node.attrs.alt || node.attrs.title !== this.node.attrs.title;
    this.node = node;
    if (changed) this.show();
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }
}

export function imageInlineView(imageUrl: (src: string) => string): NodeViewRenderer {
  return ({ node }) => new ImageInlineView(node, imageUrl);
}
