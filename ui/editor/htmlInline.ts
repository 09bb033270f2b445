import { Node } from '@tiptap/core';

/**
 * A tag of inline HTML (`<kbd>`, `</a>`, `<br/>`): shown as its source text in
 * a code-like box and written back exactly as it was read.
 */
export const HtmlInline = Node.create({
  name: 'htmlInline',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,

  addAttributes() {
    return {
      html: {
        default: '',
        rendered: false,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-html') ?? element.textContent ?? '',
      },
    };
  },

  parseHTML() {
    return [{ tag: 'code[data-type="htmlInline"]', priority: 60 }];
  },

  renderHTML({ node }) {
    const html = String(node.attrs.html ?? '');
    return ['code', { 'data-type': 'htmlInline', 'data-html': html, class: 'qv-html-inline', spellcheck: 'false' }, html];
  },
});
