// The page's renderers, shared by the editor and export: each turns a
// piece of source into markup without touching the document.
import { formulaElement } from './formulaHtml';
import { codeColourer, type CodeColourer } from './codeColours';
import { createDiagramPipeline, pageDiagramHost } from './diagramPipeline';
import type { DiagramPipeline, DiagramSettings } from './diagramTypes';

export { renderLatex, loadLatex, latexReady, EMPTY_FORMULA_ERROR, type LatexRendering } from './latex';
export { formulaElement, latexFromElement } from './formulaHtml';
export { codeColourer, createCodeColourer, type CodeColourer, type CodeTheme, type TokenRange } from './codeColours';
export { createDiagramPipeline, pageDiagramHost, type DiagramHost, type DiagramPipelineOptions } from './diagramPipeline';
export { readRenderSettings, normalizeMermaidTheme, configuredSidecarPath, type RenderSettings } from './diagramSettings';
export { codeFingerprint } from './codeFingerprint';
export { uniquifySvgIds } from './svgIds';
export { describeError } from '../host/failures';
export type * from './diagramTypes';

/** What the editor's nodes draw with; handed to the editor in its environment. */
export interface RenderServices {
  /** The HTML form of a formula: typeset when KaTeX accepts it, else its source as text. */
  formulaHtml(latex: string, displayMode: boolean): HTMLElement;
  /** Colours code blocks; shared by every editor of the page. */
  codeColours: CodeColourer;
  /** Draws diagrams for block views and export. */
  diagrams: DiagramPipeline;
}

/** The settings a page without a settings store draws with. */
export const DEFAULT_DIAGRAM_SETTINGS: DiagramSettings = {
  render: { mermaidTheme: 'default', debounceMs: 400, timeoutMs: 15000 },
  mermaidSidecarPath: null,
};

/** Renderers for tests and tools: diagrams drawn in the page only, with the default settings. */
export const renderServices: RenderServices = {
  formulaHtml: formulaElement,
  codeColours: codeColourer,
  diagrams: createDiagramPipeline({
    settings: () => DEFAULT_DIAGRAM_SETTINGS,
    host: pageDiagramHost,
    desktop: () => false,
  }),
};
