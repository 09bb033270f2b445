import katex from 'katex';

/** Typeset markup (`html`, empty on failure) and the failure's text (`error`, null on success). */
export interface LatexRendering {
  html: string;
  error: string | null;
}

export const EMPTY_FORMULA_ERROR = '公式内容为空';

/**
 * Typesets a TeX formula with KaTeX (typeset HTML with MathML beside it).
 * Never throws: a blank source or a KaTeX failure comes back as `error`.
 */
export function renderLatex(source: string, displayMode: boolean): LatexRendering {
  if (source.trim() === '') return { html: '', error: EMPTY_FORMULA_ERROR };
  try {
    const html = katex.renderToString(source, { displayMode, throwOnError: true, strict: false });
    return { html, error: null };
  } catch (failure) {
    return { html: '', error: failure instanceof Error ? failure.message : String(failure) };
  }
}
