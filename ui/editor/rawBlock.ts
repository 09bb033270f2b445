import { Node } from '@tiptap/core';

/**
 * Markdown the editor cannot represent, kept as its exact source text and
 * shown read-only. The editor draws this same element (there is no node view).
 */
export const RawBlock = Node.create({
  name: 'rawBlock',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: false,

  addAttributes() {
    return {
      mdastType: { default: 'html', rendered: false },
      source: { default: null, rendered: false },
    };
  },

  parseHTML() {
    return [
      {
        tag: 'div[data-type="rawBlock"]',
        // A source block copied inside the editor keeps its kind and text;
        // without them it would write nothing back to the file.
        getAttrs: (element: HTMLElement) => ({
          mdastType: element.getAttribute('data-mdast-type') || 'html',
          source: element.textContent ?? '',
        }),
      },
    ];
  },

  renderHTML({ node }) {
    return [
      'div',
      {
        'data-type': 'rawBlock',
        'data-mdast-type': String(node.attrs.mdastType ?? 'html'),
        class: 'qv-raw-block',
        spellcheck: 'false',
      },
      typeof node.attrs.source === 'string' ? node.attrs.source : '',
    ];
  },
});
