// The exported page: the editor's HTML with drawings and MathML in place,
// wrapped in a fixed page with its stylesheet and, at the end, the document's
// Markdown. The page runs no script and fetches nothing from the network when
// opened or printed: its policy allows inline styles and pictures from local
// files or inline data only (the host writes the same policy in front of it).
import { escapeHtml } from './htmlEscape';
import { exportDiagrams } from './exportDiagrams';
import { exportFormulas } from './exportFormulas';
import { exportPictures } from './exportPictures';
import { exportStylesheet } from './exportStylesheet';
import type { ExportDiagramRenderer, ExportOptions, MathMarkup } from './exportTypes';
import { sourceScript } from './sourceScript';

export const UNTITLED_EXPORT = '未命名文档';

/**
 * No script of any kind, no frame or plug-in; nothing loaded but pictures
 * from local files or data: addresses; no base element or form can redirect it.
 */
export const EXPORT_CONTENT_POLICY =
  "default-src 'none'; img-src data: file:; font-src data:; style-src 'unsafe-inline'; " +
  "base-uri 'none'; form-action 'none'; frame-src 'none'; object-src 'none'";

export interface ComposeServices {
  diagrams: ExportDiagramRenderer;
  /** KaTeX's MathML by default. */
  mathMarkup?: () => Promise<MathMarkup>;
}

/** The body's markup with its diagrams and formulas replaced, in a detached document that runs and loads nothing. */
async function processedBody(bodyHtml: string, options: ExportOptions, services: ComposeServices): Promise<string> {
  const doc = new DOMParser().parseFromString(`<body>${bodyHtml}</body>`, 'text/html');
  await exportDiagrams(doc.body, options.theme === 'dark' ? 'dark' : 'default', services.diagrams);
  await exportFormulas(doc.body, services.mathMarkup);
  exportPictures(doc.body);
  return doc.body.innerHTML;
}

/** The complete exported page for `bodyHtml`, ending with a line feed. */
export async function composeExportHtml(
  bodyHtml: string,
  options: ExportOptions,
  services: ComposeServices,
): Promise<string> {
  const body = await processedBody(bodyHtml, options, services);
  const theme = options.theme === 'dark' ? 'dark' : 'light';
  const title = escapeHtml(options.title === '' ? UNTITLED_EXPORT : options.title);
  const source = options.sourceMarkdown === '' ? '' : `\n${sourceScript(options.sourceMarkdown)}`;
  return [
    '<!doctype html>',
    `<html lang="zh-CN" data-theme="${theme}">`,
    '<head>',
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${EXPORT_CONTENT_POLICY}">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
    '<meta name="generator" content="Quirevale / 砚舟">',
    `<title>${title}</title>`,
    '<style>',
    exportStylesheet(),
    '</style>',
    '</head>',
    '<body>',
    '<article class="qv-export">',
    body,
    `</article>${source}`,
    '</body>',
    '</html>',
    '',
  ].join('\n');
}
