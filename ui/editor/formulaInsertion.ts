// The toolbar's formula buttons: the selected text becomes the formula's
// source, or a sample formula when nothing is selected.
import { chainCommand, type EditorCommand } from './editorCommand';
import { selectedText } from './selectionLink';

export const DEFAULT_INLINE_FORMULA = 'a^2 + b^2 = c^2';
export const DEFAULT_BLOCK_FORMULA = '\\int_0^1 x^2 \\, dx = \\frac{1}{3}';

/** Inserts an inline (`displayMode` false) or display formula in place of the selection. */
export function insertFormulaFromSelection(displayMode: boolean): EditorCommand {
  return (state, dispatch, view) => {
    const latex = selectedText(state) || (displayMode ? DEFAULT_BLOCK_FORMULA : DEFAULT_INLINE_FORMULA);
    const insert = chainCommand((chain) =>
      displayMode ? chain.insertMathBlock({ latex }) : chain.insertMathInline({ latex }),
    );
    return insert(state, dispatch, view);
  };
}
