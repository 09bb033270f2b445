// Formulas of the editor's HTML become MathML, which browsers draw on their
// own: the exported page needs neither KaTeX's stylesheet nor its fonts.
import { loadOnce } from '../loadOnce';
import type { MathMarkup } from './exportTypes';

const INLINE = '[data-type="mathInline"], [data-type="inline-math"]';
const BLOCK = '[data-type="mathBlock"], [data-type="block-math"]';

// The editor's own KaTeX chunk, fetched with the first formula of the page or of an export.
const loadKatex = loadOnce(() => import('../katexModule'));

/** KaTeX's MathML for a formula; a formula it cannot read comes out as its error text. */
export async function katexMathMarkup(): Promise<MathMarkup> {
  const { katex } = await loadKatex();
  return (latex, displayMode) =>
    katex.renderToString(latex, { displayMode, output: 'mathml', throwOnError: false, strict: false });
}

/** A formula element's LaTeX: its `data-latex` when not blank, else its text, trimmed. */
export function formulaLatex(element: Element): string {
  const latex = element.getAttribute('data-latex');
  if (latex !== null && latex.trim() !== '') return latex;
  return (element.textContent ?? '').trim();
}

function replaceFormula(element: Element, displayMode: boolean, markup: MathMarkup | null): void {
  const doc = element.ownerDocument;
  const latex = formulaLatex(element);
  const holder = doc.createElement(displayMode ? 'div' : 'span');
  holder.className = displayMode ? 'qv-math-block' : 'qv-math-inline';
  try {
    if (markup === null) throw new Error('KaTeX 未能载入');
    holder.innerHTML = markup(latex, displayMode);
  } catch (failure) {
    console.error('[quirevale] 公式导出渲染失败', failure);
    const code = doc.createElement('code');
    code.textContent = latex;
    holder.replaceChildren(code);
  }
  element.replaceWith(holder);
}

/** Replaces every inline formula under `root`, then every displayed one, in document order, by MathML. */
export async function exportFormulas(root: ParentNode, mathMarkup: () => Promise<MathMarkup> = katexMathMarkup): Promise<void> {
  const inline = [...root.querySelectorAll(INLINE)];
  const block = [...root.querySelectorAll(BLOCK)];
  if (inline.length === 0 && block.length === 0) return;
  let markup: MathMarkup | null = null;
  try {
    markup = await mathMarkup();
  } catch (failure) {
    console.error('[quirevale] 公式导出渲染失败', failure);
  }
  for (const element of inline) replaceFormula(element, false, markup);
  for (const element of block) replaceFormula(element, true, markup);
}
