// How the editor reaches a formula's view from its element, without knowing
// the view's class: the view registers itself when it is made.

import { NodeSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

/** What a formula's view offers the rest of the editor. */
export interface FormulaView {
  /** Opens the source field; nothing happens while it is open already. */
  startEdit(): void;
}

const FORMULA_SELECTOR = '[data-testid="math-inline"], [data-testid="math-block"]';

const FORMULA_TYPES = new Set(['mathInline', 'mathBlock']);

const views = new WeakMap<Element, FormulaView>();

/** Ties `view` to its element; the tie ends with the element. */
export function registerFormulaView(element: Element, view: FormulaView): void {
  views.set(element, view);
}

/** The view of the formula element that holds `target` (or is it), or null outside any formula. */
export function formulaViewAt(target: Element | null): FormulaView | null {
  const element = target?.closest(FORMULA_SELECTOR);
  return (element && views.get(element)) ?? null;
}

/** Enter on a selected formula opens its source field; answers false for any other selection. */
export function editSelectedFormula(view: EditorView): boolean {
  const { selection } = view.state;
  if (!(selection instanceof NodeSelection) || !FORMULA_TYPES.has(selection.node.type.name)) return false;
  const formula = formulaViewAt(view.nodeDOM(selection.from) as Element | null);
  if (!formula) return false;
  formula.startEdit();
  return true;
}
