import { Node } from '@tiptap/core';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    mermaid: {
      /** Inserts a diagram block in place of the selection. */
      insertMermaid: (options?: { code?: string; theme?: string | null }) => ReturnType;
    };
  }
}

/** The diagram the toolbar inserts: a small flowchart to edit from. */
export const MERMAID_SAMPLE = ['graph TD', '  A[开始] --> B{判断}', '  B -->|是| C[完成]', '  B -->|否| A'].join('\n');

function emptyToNull(value: string | null): string | null {
  return value ? value : null;
}

/** A Mermaid diagram kept as its source text; drawn by its node view. */
export const Mermaid = Node.create({
  name: 'mermaid',
  group: 'block',
  atom: true,
  isolating: true,
  draggable: true,
  selectable: true,

  addAttributes() {
    return {
      code: {
        default: '',
        rendered: false,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-code') ?? '',
      },
      theme: {
        default: null,
        rendered: false,
        parseHTML: (element: HTMLElement) => emptyToNull(element.getAttribute('data-theme')),
      },
    };
  },

  parseHTML() {
    return [{ tag: 'div[data-type="mermaid"]' }];
  },

  renderHTML({ node }) {
    const code = String(node.attrs.code ?? '');
    const attributes: Record<string, string> = {
      'data-type': 'mermaid',
      class: 'qv-mermaid-block',
      'data-code': code,
    };
    if (node.attrs.theme) attributes['data-theme'] = String(node.attrs.theme);
    return ['div', attributes, ['pre', { class: 'qv-diagram-source' }, code]];
  },

  addCommands() {
    return {
      insertMermaid:
        (options = {}) =>
        ({ commands }) =>
          commands.insertContent({
            type: this.name,
            attrs: { code: options.code ?? '', theme: options.theme ?? null },
          }),
    };
  },
});
