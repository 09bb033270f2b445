import { loadLatex, renderLatex } from './latex';

/** Reads a formula's source from its HTML form: `data-latex`, else the element's text. */
export function latexFromElement(element: HTMLElement): string {
  return element.getAttribute('data-latex') ?? element.textContent ?? '';
}

// Formula elements drawn before KaTeX arrived, with their display mode;
// typeset in place once it has.
const waitingForLatex = new Map<HTMLElement, boolean>();

function fill(element: HTMLElement, latex: string, displayMode: boolean): void {
  const rendering = renderLatex(latex, displayMode);
  if (rendering === null) {
    element.textContent = latex;
    if (waitingForLatex.size === 0) void loadLatex().then(typesetWaiting, () => waitingForLatex.clear());
    waitingForLatex.set(element, displayMode);
  } else if (rendering.error === null) element.innerHTML = rendering.html;
  else element.textContent = latex;
}

function typesetWaiting(): void {
  const elements = [...waitingForLatex];
  waitingForLatex.clear();
  // The editor ignores changes inside an atom's element, so filling it in
  // place neither edits the document nor redraws the node.
  for (const [element, displayMode] of elements) fill(element, latexFromElement(element), displayMode);
}

/**
 * The HTML form of a formula node: typeset markup when KaTeX accepts the
 * source, the raw source as text when it does not. While KaTeX is still
 * loading the element shows the source and is typeset in place once it has.
 */
export function formulaElement(latex: string, displayMode: boolean): HTMLElement {
  const element = document.createElement(displayMode ? 'div' : 'span');
  element.setAttribute('data-type', displayMode ? 'mathBlock' : 'mathInline');
  element.className = displayMode ? 'qv-math-block' : 'qv-math-inline';
  element.setAttribute('data-latex', latex);
  fill(element, latex, displayMode);
  return element;
}
