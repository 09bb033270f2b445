// The page's renderers, shared by the editor and export: each turns a
// piece of source into markup without touching the document.
import { formulaElement } from './formulaHtml';
import { codeColourer, type CodeColourer } from './codeColours';

export { renderLatex, loadLatex, latexReady, EMPTY_FORMULA_ERROR, type LatexRendering } from './latex';
export { formulaElement, latexFromElement } from './formulaHtml';
export { codeColourer, createCodeColourer, type CodeColourer, type CodeTheme, type TokenRange } from './codeColours';

/** What the editor's nodes draw with; handed to the editor in its environment. */
export interface RenderServices {
  /** The HTML form of a formula: typeset when KaTeX accepts it, else its source as text. */
  formulaHtml(latex: string, displayMode: boolean): HTMLElement;
  /** Colours code blocks; shared by every editor of the page. */
  codeColours: CodeColourer;
}

export const renderServices: RenderServices = {
  formulaHtml: formulaElement,
  codeColours: codeColourer,
};
