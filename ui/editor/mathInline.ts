import { InputRule, Node } from '@tiptap/core';
import { deleteEmptyFormula } from './formulaDeletion';
import { editSelectedFormula } from './formulaViews';
import { latexFromElement, renderServices, type RenderServices } from '../render';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    mathInline: {
      /** Inserts an inline formula in place of the selection. */
      insertMathInline: (options?: { latex?: string }) => ReturnType;
    };
  }
}

/** `$x$` typed at the end: one dollar not preceded by another, content not starting with space or dollar. */
export const INLINE_FORMULA_INPUT = /(?<!\$)\$([^\s$][^$\n]*)\$$/;

export const MathInline = Node.create<{ render: RenderServices }>({
  name: 'mathInline',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,

  addOptions() {
    return { render: renderServices };
  },

  addAttributes() {
    return {
      latex: { default: '', rendered: false, parseHTML: latexFromElement },
    };
  },

  parseHTML() {
    return [{ tag: 'span[data-type="mathInline"]' }, { tag: 'span[data-latex]' }];
  },

  renderHTML({ node }) {
    return this.options.render.formulaHtml(String(node.attrs.latex ?? ''), false);
  },

  addCommands() {
    return {
      insertMathInline:
        (options = {}) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { latex: options.latex ?? '' } }),
    };
  },

  addInputRules() {
    return [
      new InputRule({
        find: INLINE_FORMULA_INPUT,
        handler: ({ state, range, match }) => {
          const latex = match[1] ?? '';
          if (latex.trim() === '') return null;
          state.tr.replaceWith(range.from, range.to, this.type.create({ latex }));
        },
      }),
    ];
  },

  addKeyboardShortcuts() {
    return {
      Backspace: () => deleteEmptyFormula(this.editor, 'backward'),
      Delete: () => deleteEmptyFormula(this.editor, 'forward'),
      Enter: () => editSelectedFormula(this.editor.view),
    };
  },
});
