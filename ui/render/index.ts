// The page's renderers, shared by the editor and export: each turns a
// piece of source into markup without touching the document.
import { formulaElement } from './formulaHtml';

export { renderLatex, loadLatex, latexReady, EMPTY_FORMULA_ERROR, type LatexRendering } from './latex';
export { formulaElement, latexFromElement } from './formulaHtml';

/** What the editor's nodes draw with; handed to the editor in its environment. */
export interface RenderServices {
  /** The HTML form of a formula: typeset when KaTeX accepts it, else its source as text. */
  formulaHtml(latex: string, displayMode: boolean): HTMLElement;
}

export const renderServices: RenderServices = {
  formulaHtml: formulaElement,
};
