// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';

// Each case imports the renderers afresh, so KaTeX starts out not loaded.
async function freshRenderers() {
  vi.resetModules();
  const { formulaElement } = await import('./formulaHtml');
  const { latexReady, loadLatex } = await import('./latex');
  return { formulaElement, latexReady, loadLatex };
}

describe('formula elements and the lazily loaded typesetter', () => {
  it('show the source until KaTeX has loaded, then are typeset in place', async () => {
    const { formulaElement, latexReady, loadLatex } = await freshRenderers();
    expect(latexReady()).toBe(false);
    const block = formulaElement('x^2', true);
    const inline = formulaElement('a_1', false);
    const broken = formulaElement('\\frac{1', false);
    expect([block.textContent, inline.textContent, broken.textContent]).toEqual(['x^2', 'a_1', '\\frac{1']);

    await loadLatex();
    expect(block.querySelector(':scope > .katex-display')).not.toBeNull();
    expect(inline.querySelector(':scope > .katex')).not.toBeNull();
    expect(inline.querySelector('.katex-display')).toBeNull();
    expect(broken.innerHTML).toBe('\\frac{1');
    expect(block.getAttribute('data-latex')).toBe('x^2');
  });

  it('typeset at once when KaTeX is already loaded', async () => {
    const { formulaElement, loadLatex } = await freshRenderers();
    await loadLatex();
    expect(formulaElement('x^2', true).querySelector('.katex-display')).not.toBeNull();
  });

  it('keep the source of an element whose source changed while KaTeX loaded', async () => {
    const { formulaElement, loadLatex } = await freshRenderers();
    const element = formulaElement('x', false);
    element.setAttribute('data-latex', 'y');
    await loadLatex();
    expect(element.querySelector('.katex-mathml annotation')?.textContent).toBe('y');
  });
});
