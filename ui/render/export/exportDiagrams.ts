// Diagram blocks of the editor's HTML become their drawings: the SVG inline
// in a figure, with ids of its own so that drawings of one page never share
// one. A diagram that cannot be drawn stays readable as its source.
import { uniquifySvgIds } from '../svgIds';
import type { ExportDiagramRenderer } from './exportTypes';

export const EMPTY_DIAGRAM_COMMENT = 'mermaid: 空图表';

/** A diagram element's source: its `data-code` when not blank, else the text of its first pre/code (or its own), trimmed. */
export function diagramSource(element: Element): string {
  const code = element.getAttribute('data-code');
  if (code !== null && code.trim() !== '') return code;
  const inner = element.querySelector('pre, code') ?? element;
  return (inner.textContent ?? '').trim();
}

function diagramTheme(element: Element, exportTheme: string): string {
  const own = (element.getAttribute('data-theme') ?? '').trim();
  return own !== '' ? own : exportTheme;
}

function fallback(doc: Document, source: string): HTMLElement {
  const box = doc.createElement('div');
  box.className = 'qv-mermaid-fallback';
  const pre = doc.createElement('pre');
  const code = doc.createElement('code');
  // As text: the serialiser writes it escaped.
  code.textContent = source;
  pre.append(code);
  box.append(pre);
  return box;
}

async function replaceDiagram(
  element: Element,
  number: number,
  theme: string,
  renderer: ExportDiagramRenderer,
): Promise<void> {
  const doc = element.ownerDocument;
  const source = diagramSource(element);
  if (source === '') {
    element.replaceWith(doc.createComment(EMPTY_DIAGRAM_COMMENT));
    return;
  }
  try {
    const { svg } = await renderer.renderDiagram(source, diagramTheme(element, theme));
    const figure = doc.createElement('figure');
    figure.className = 'qv-mermaid';
    // The pipeline hands out cleaned SVG only.
    figure.innerHTML = uniquifySvgIds(svg, `qv-export-mermaid-${number}`);
    element.replaceWith(figure);
  } catch (failure) {
    console.error('[quirevale] Mermaid 导出渲染失败，降级为源码块', failure);
    element.replaceWith(fallback(doc, source));
  }
}

/**
 * Replaces every diagram element under `root` (numbered from 1 in document
 * order) by its drawing, a fallback source box, or for an empty one a
 * comment. All are drawn at once; settles when every one has.
 */
export async function exportDiagrams(root: ParentNode, diagramTheme: string, renderer: ExportDiagramRenderer): Promise<void> {
  const elements = [...root.querySelectorAll('[data-type="mermaid"]')];
  await Promise.all(elements.map((element, index) => replaceDiagram(element, index + 1, diagramTheme, renderer)));
}
