// What the diagram pipeline offers its two callers, the diagram block view
// and export, and what it reads from the page.

/** The diagram library's colour themes. */
export type MermaidTheme = 'default' | 'dark' | 'neutral' | 'forest';

/** A finished drawing: SVG whose ids are unique on the page, and where it came from. */
export interface DiagramRendering {
  svg: string;
  /** The drawing came out of a cache. */
  cached: boolean;
  source: 'cache' | 'mmdc' | 'webview';
}

/** A debounced render asked for by a block view: its outcome, and a way to drop it. */
export interface DiagramRequest {
  promise: Promise<DiagramRendering>;
  cancel(): void;
}

export interface DiagramRequestOptions {
  code: string;
  /** The theme as the block names it (normalised by the pipeline). */
  theme: string;
  /** 0 draws at once; a negative or missing value takes the settings' debounce. */
  debounceMs: number;
}

/** Entries and bytes of the host's render cache. */
export interface RenderCacheStats {
  entries: number;
  bytes: number;
}

/** The settings the pipeline reads, at every use. */
export interface DiagramSettings {
  render: { mermaidTheme: MermaidTheme; debounceMs: number; timeoutMs: number };
  mermaidSidecarPath: string | null;
}

export interface DiagramPipeline {
  renderDiagram(code: string, theme: string): Promise<DiagramRendering>;
  requestDiagramRender(options: DiagramRequestOptions): DiagramRequest;
  getRenderCacheSize(): Promise<RenderCacheStats>;
  clearRenderCache(): Promise<RenderCacheStats>;
  /** Calls `listener` with every `render-cache-changed`; answers the function that stops it. */
  onRenderCacheChanged(listener: (stats: RenderCacheStats) => void): Promise<() => void>;
  detectDiagramTools(): Promise<{ mmdc: string | null }>;
}
