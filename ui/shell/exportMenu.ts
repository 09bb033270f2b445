// The toolbar's export menu: what each entry shows and what it runs.
import type { Exporter } from './Exporter.svelte';

export interface ExportMenuEntry {
  id: 'export-html' | 'export-pdf' | 'copy-markdown';
  label: string;
  icon: string;
  /** The file kind, shown at the entry's end. */
  hint: string;
  /** A separator above the entry. */
  separated?: boolean;
  run(exporter: Exporter): Promise<void>;
}

export const EXPORT_MENU: readonly ExportMenuEntry[] = [
  { id: 'export-html', label: '网页（单文件，图表内联）', icon: 'code-block', hint: '.html', run: (e) => e.exportViaDialog('html') },
  { id: 'export-pdf', label: 'PDF 文档', icon: 'file', hint: '.pdf', run: (e) => e.exportViaDialog('pdf') },
  { id: 'copy-markdown', label: '复制 Markdown 源码', icon: 'copy', hint: '.md', separated: true, run: (e) => e.copyMarkdown() },
];

export type ToolbarMenu = 'none' | 'file' | 'export';

/** Which menu is open after a press on `pressed`'s button: another open menu only closes. */
export function afterMenuButton(open: ToolbarMenu, pressed: Exclude<ToolbarMenu, 'none'>): ToolbarMenu {
  return open === 'none' ? pressed : 'none';
}

export const DISMISS_LABELS: Record<Exclude<ToolbarMenu, 'none'>, string> = {
  file: '关闭文件菜单',
  export: '关闭导出菜单',
};
