// Export of the open document as a single HTML page or a PDF: composes the
// page from the editor's content, asks where to put it and hands it to the
// host. One export at a time; the toolbar reads `busy`.
import { errorText } from '../host/failures';
import type { FileDialogOptions } from '../host/shellServices';
import { PICKER_ACTIONS } from '../host/preview';
import type { NoticeSink } from './Notices.svelte';
import { baseName, joinPath } from './paths';

export type ExportKind = 'html' | 'pdf';

export interface ExportPageOptions {
  title: string;
  theme: 'light' | 'dark';
  sourceMarkdown: string;
}

export interface HtmlExportResult {
  path: string;
  /** The page's length in UTF-8 bytes. */
  bytes: number;
}

export interface PdfExportResult {
  path: string;
  /** The browser that printed, as the host names it. */
  browser: string;
  bytes: number;
}

export interface ExporterHost {
  exportHtml(html: string, outputPath: string): Promise<unknown>;
  exportPdf(html: string, outputPath: string): Promise<{ browser: string; bytes: number }>;
  savePicker(options: FileDialogOptions): Promise<string | null>;
  writeClipboardText(text: string): Promise<void>;
}

export interface ExporterDeps {
  host: ExporterHost;
  notices: NoticeSink;
  /** The open document as the session holds it. */
  document: { readonly titleStem: string; readonly directory: string | null; readonly markdown: string };
  lastDirectory(): string | null;
  /** The folder the user chose for exports in the settings, if any. */
  exportDirectory(): string | null;
  /** Hands the editor's pending changes to the document now, so its Markdown matches the editor. */
  flushEditor(): void;
  /** The HTML of every block of the editor's document. */
  editorHtml(): string;
  /** The page's colour theme of the moment. */
  theme(): 'light' | 'dark';
  /** The exported page for a body (diagrams drawn, formulas typeset). */
  compose(bodyHtml: string, options: ExportPageOptions): Promise<string>;
}

const PICKERS: Record<ExportKind, FileDialogOptions> = {
  html: { title: '导出 HTML', filters: [{ name: 'HTML', extensions: ['html', 'htm'] }], previewAction: PICKER_ACTIONS.saveExport },
  pdf: { title: '导出 PDF', filters: [{ name: 'PDF', extensions: ['pdf'] }], previewAction: PICKER_ACTIONS.saveExport },
};

const utf8 = new TextEncoder();

/** The export menu's theme: the page's root says "dark", or it is light. */
export function pageTheme(root: Element | null): 'light' | 'dark' {
  return root?.getAttribute('data-theme') === 'dark' ? 'dark' : 'light';
}

export class Exporter {
  /** An HTML or PDF export is running. */
  busy = $state(false);
  readonly #deps: ExporterDeps;

  constructor(deps: ExporterDeps) {
    this.#deps = deps;
  }

  /** The exported page of the document as it stands in the editor. */
  buildExportDocument(): Promise<string> {
    const { document, theme, editorHtml, compose, flushEditor } = this.#deps;
    flushEditor();
    return compose(editorHtml(), { title: document.titleStem, theme: theme(), sourceMarkdown: document.markdown });
  }

  async exportHtmlTo(path: string): Promise<HtmlExportResult> {
    const html = await this.buildExportDocument();
    await this.#deps.host.exportHtml(html, path);
    return { path, bytes: utf8.encode(html).length };
  }

  async exportPdfTo(path: string): Promise<PdfExportResult> {
    const html = await this.buildExportDocument();
    const printed = await this.#deps.host.exportPdf(html, path);
    return { path, browser: printed.browser, bytes: printed.bytes };
  }

  /**
   * The path the save picker proposes: the document's stem with the kind's
   * extension, in the export folder chosen in the settings, else the
   * document's folder, else the last one used.
   */
  proposedPath(kind: ExportKind): string {
    const { document, lastDirectory, exportDirectory } = this.#deps;
    const name = `${document.titleStem}.${kind}`;
    const directory = exportDirectory() ?? document.directory ?? lastDirectory();
    return directory ? joinPath(directory, name) : name;
  }

  /** The export menu's HTML and PDF entries: picker, export, notice. A second one while one runs is ignored. */
  async exportViaDialog(kind: ExportKind): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    const { host, notices } = this.#deps;
    try {
      const path = await host.savePicker({ ...PICKERS[kind], defaultPath: this.proposedPath(kind) });
      if (!path) return;
      if (kind === 'html') {
        const { bytes } = await this.exportHtmlTo(path);
        notices.info(`已导出 HTML：${baseName(path)}（${bytes} 字节）`);
      } else {
        const { browser, bytes } = await this.exportPdfTo(path);
        notices.info(`已导出 PDF：${baseName(path)}（${browser}，${bytes} 字节）`);
      }
    } catch (failure) {
      notices.error(`导出失败：${errorText(failure)}`);
    } finally {
      this.busy = false;
    }
  }

  /** The export menu's "复制 Markdown 源码". */
  async copyMarkdown(): Promise<void> {
    try {
      this.#deps.flushEditor();
      await this.#deps.host.writeClipboardText(this.#deps.document.markdown);
      this.#deps.notices.info('已复制 Markdown 源码到剪贴板');
    } catch (failure) {
      this.#deps.notices.error(`复制失败：${errorText(failure)}`);
    }
  }
}
