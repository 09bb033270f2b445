import type Katex from 'katex';
import { loadOnce } from './loadOnce';

/** Typeset markup (`html`, empty on failure) and the failure's text (`error`, null on success). */
export interface LatexRendering {
  html: string;
  error: string | null;
}

export const EMPTY_FORMULA_ERROR = '公式内容为空';

// KaTeX is a quarter of the page's script and most documents hold no formula,
// so it is fetched the first time one is typeset, not at start-up.
let katex: typeof Katex | null = null;
const loadKatex = loadOnce(() => import('./katexModule'));

/**
 * Loads KaTeX (once; later calls answer the same promise). Resolves when
 * `renderLatex` can typeset; a failed load is retried by the next call.
 */
export function loadLatex(): Promise<void> {
  return loadKatex().then((module) => {
    katex = module.katex;
  });
}

/** Whether KaTeX is loaded, so `renderLatex` answers at once. */
export function latexReady(): boolean {
  return katex !== null;
}

/**
 * Typesets a TeX formula with KaTeX (typeset HTML with MathML beside it).
 * Never throws: a blank source or a KaTeX failure comes back as `error`.
 * Answers null while KaTeX is not loaded yet (a blank source is refused even
 * then); the call starts the load, and `loadLatex()` tells when to ask again.
 */
export function renderLatex(source: string, displayMode: boolean): LatexRendering | null {
  if (source.trim() === '') return { html: '', error: EMPTY_FORMULA_ERROR };
  if (katex === null) {
    loadLatex().catch((failure: unknown) => console.error('[quirevale] 无法载入公式排版模块', failure));
    return null;
  }
  try {
    const html = katex.renderToString(source, { displayMode, throwOnError: true, strict: false });
    return { html, error: null };
  } catch (failure) {
    return { html: '', error: failure instanceof Error ? failure.message : String(failure) };
  }
}
