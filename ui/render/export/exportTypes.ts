/** What an export is composed with, besides the body. */
export interface ExportOptions {
  /** The page title; blank gives "未命名文档". */
  title: string;
  theme: 'light' | 'dark';
  /** The document's Markdown, carried at the end of the page; blank carries none. */
  sourceMarkdown: string;
}

/** The part of the diagram pipeline an export draws with. */
export interface ExportDiagramRenderer {
  renderDiagram(code: string, theme: string): Promise<{ svg: string }>;
}

/** Typesets one formula to MathML markup; throws when it cannot. */
export type MathMarkup = (latex: string, displayMode: boolean) => string;
