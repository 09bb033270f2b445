import { Node } from '@tiptap/core';

/**
 * A picture inside a line of text, or inside a link (a badge). The block
 * `image` is a paragraph of its own; this one sits among text and keeps the
 * marks around it. `reference` remembers a `![alt][label]` spelling.
 */
export const ImageInline = Node.create({
  name: 'imageInline',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  draggable: true,

  addAttributes() {
    return {
      src: { default: null },
      alt: { default: null },
      title: { default: null },
      reference: { default: null, rendered: false, parseHTML: () => null },
    };
  },

  parseHTML() {
    return [{ tag: 'img[data-type="imageInline"]', priority: 60 }];
  },

  renderHTML({ HTMLAttributes }) {
    return ['img', { ...HTMLAttributes, 'data-type': 'imageInline', class: 'qv-image-inline' }];
  },
});
