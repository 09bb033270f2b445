import { Node } from '@tiptap/core';

/** A footnote reference `[^label]`, shown as its label raised; its definition stays a source block. */
export const FootnoteReference = Node.create({
  name: 'footnoteReference',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,

  addAttributes() {
    return {
      label: {
        default: '',
        rendered: false,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-label') ?? '',
      },
    };
  },

  parseHTML() {
    return [{ tag: 'sup[data-type="footnoteReference"]', priority: 60 }];
  },

  renderHTML({ node }) {
    const label = String(node.attrs.label ?? '');
    return ['sup', { 'data-type': 'footnoteReference', 'data-label': label, class: 'qv-footnote-reference' }, `[${label}]`];
  },
});
