import { InputRule, Node } from '@tiptap/core';
import type { NodeType } from '@tiptap/pm/model';
import { TextSelection, type Transaction } from '@tiptap/pm/state';
import { deleteEmptyFormula } from './formulaDeletion';
import { editSelectedFormula } from './formulaViews';
import { latexFromElement, renderServices, type RenderServices } from '../render';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    mathBlock: {
      /** Inserts a display formula in place of the selection. */
      insertMathBlock: (options?: { latex?: string }) => ReturnType;
    };
  }
}

/** `$$…$$` typed at the end of a text block. */
export const DISPLAY_FORMULA_INPUT = /\$\$([\s\S]+?)\$\$$/;

/**
 * Turns the typed `$$…$$` at [from, to) into a display formula: it replaces
 * the text block when the match is all the block holds, otherwise the match is
 * removed and the formula follows the block.
 */
function applyDisplayFormula(tr: Transaction, type: NodeType, from: number, to: number, latex: string): void {
  const $from = tr.doc.resolve(from);
  const blockStart = $from.start();
  const blockEnd = $from.end();
  const formula = type.create({ latex });
  const holder = $from.node($from.depth - 1);
  const index = $from.index($from.depth - 1);

  if (from === blockStart && to === blockEnd && holder.canReplaceWith(index, index + 1, type)) {
    const blockPos = $from.before();
    tr.replaceWith(blockPos, blockPos + $from.parent.nodeSize, formula);
    tr.setSelection(TextSelection.near(tr.doc.resolve(blockPos + formula.nodeSize)));
    return;
  }
  const afterBlock = $from.after();
  tr.delete(from, to);
  const insertAt = tr.mapping.map(afterBlock);
  tr.insert(insertAt, formula);
  tr.setSelection(TextSelection.near(tr.doc.resolve(tr.mapping.map(from))));
}

export const MathBlock = Node.create<{ render: RenderServices }>({
  name: 'mathBlock',
  group: 'block',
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
    return [{ tag: 'div[data-type="mathBlock"]' }, { tag: 'div[data-latex]' }];
  },

  renderHTML({ node }) {
    return this.options.render.formulaHtml(String(node.attrs.latex ?? ''), true);
  },

  addCommands() {
    return {
      insertMathBlock:
        (options = {}) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { latex: options.latex ?? '' } }),
    };
  },

  addInputRules() {
    return [
      new InputRule({
        find: DISPLAY_FORMULA_INPUT,
        handler: ({ state, range, match }) => {
          const latex = (match[1] ?? '').trim();
          if (latex === '') return null;
          applyDisplayFormula(state.tr, this.type, range.from, range.to, latex);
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
