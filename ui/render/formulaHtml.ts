import { renderLatex } from './latex';

/** Reads a formula's source from its HTML form: `data-latex`, else the element's text. */
export function latexFromElement(element: HTMLElement): string {
  return element.getAttribute('data-latex') ?? element.textContent ?? '';
}

/**
 * The HTML form of a formula node: typeset markup when KaTeX accepts the
 * source, the raw source as text when it does not.
 */
export function formulaElement(latex: string, displayMode: boolean): HTMLElement {
  const element = document.createElement(displayMode ? 'div' : 'span');
  element.setAttribute('data-type', displayMode ? 'mathBlock' : 'mathInline');
  element.className = displayMode ? 'qv-math-block' : 'qv-math-inline';
  element.setAttribute('data-latex', latex);
  const { html, error } = renderLatex(latex, displayMode);
  if (error === null) element.innerHTML = html;
  else element.textContent = latex;
  return element;
}
