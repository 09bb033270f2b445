// What the settings dialog offers and how its fields turn typed text into
// values. The store repairs and clamps whatever it is given, so these only
// convert; a clamped value comes back through the store's record.
import type { DeleteIntentMode, MermaidTheme, ThemeSetting } from './settingsRecord';
import { languageCodes } from './settingsRepair';
import { formatBytes } from './statusText';

/** A number field: its bounds and step as the control shows them, and what unparsable text stores. */
export interface NumberFieldSpec {
  min: number;
  max: number;
  step: number;
  fallback: number;
}

export const FONT_SIZE_FIELD: NumberFieldSpec = { min: 11, max: 28, step: 1, fallback: 16 };
/** Shown and typed in seconds; stored in milliseconds. */
export const AUTOSAVE_SECONDS_FIELD: NumberFieldSpec = { min: 1, max: 600, step: 1, fallback: 30 };
export const DEBOUNCE_FIELD: NumberFieldSpec = { min: 0, max: 5000, step: 50, fallback: 400 };
export const TIMEOUT_FIELD: NumberFieldSpec = { min: 1000, max: 120000, step: 1000, fallback: 15000 };
export const REMEMBER_WINDOW_FIELD: NumberFieldSpec = { min: 0, max: 60000, step: 500, fallback: 3000 };

/** Base-10 integer parse, as the fields read their text ("12px" reads 12); text without digits gives `fallback`. */
export function parseInteger(text: string, fallback: number): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? fallback : value;
}

/** The autosave interval typed in seconds, in milliseconds. */
export function secondsToMs(text: string): number {
  return parseInteger(text, AUTOSAVE_SECONDS_FIELD.fallback) * 1000;
}

/** The autosave interval as its field shows it, in whole seconds. */
export function msToSeconds(ms: number): number {
  return Math.round(ms / 1000);
}

/** A path field whose blank means "none": trimmed, blank becomes null. */
export function optionalPath(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

export const DEFAULT_ASSET_DIR = 'assets';

/** The asset folder field: trimmed, blank becomes "assets". */
export function assetDirText(text: string): string {
  return text.trim() || DEFAULT_ASSET_DIR;
}

/**
 * Ticking or unticking one structure: an unticked name is added at the end,
 * a ticked one removed. Names without a box of their own (added by hand in
 * the file) stay where they are.
 */
export function toggleStructure(list: readonly string[], name: string): string[] {
  return list.includes(name) ? list.filter((entry) => entry !== name) : [...list, name];
}

export interface Choice<T extends string> {
  value: T;
  label: string;
  icon?: string;
}

export const THEME_CHOICES: readonly Choice<ThemeSetting>[] = [
  { value: 'light', label: '浅色', icon: 'sun' },
  { value: 'dark', label: '深色', icon: 'moon' },
  { value: 'system', label: '跟随系统', icon: 'monitor' },
];

export const MERMAID_THEME_CHOICES: readonly Choice<MermaidTheme>[] = [
  { value: 'default', label: 'default（默认）' },
  { value: 'neutral', label: 'neutral（中性）' },
  { value: 'forest', label: 'forest（森林）' },
  { value: 'dark', label: 'dark（深色）' },
];

export const DELETE_MODE_CHOICES: readonly Choice<DeleteIntentMode>[] = [
  { value: 'always', label: '总是询问' },
  { value: 'structural-only', label: '仅结构性节点' },
  { value: 'off', label: '关闭（直接删除）' },
];

export const STRUCTURE_CHOICES: readonly Choice<string>[] = [
  { value: 'table', label: '表格' },
  { value: 'image', label: '图片' },
  { value: 'mermaid', label: '图表（Mermaid）' },
  { value: 'codeBlock', label: '代码块' },
  { value: 'listItem', label: '列表项' },
  { value: 'blockquote', label: '引用块' },
  { value: 'horizontalRule', label: '分隔线' },
];

export const SHORTCUTS: readonly { keys: string; label: string }[] = [
  { keys: 'Ctrl+S', label: '保存' },
  { keys: 'Ctrl+O', label: '打开' },
  { keys: 'Ctrl+K', label: '链接' },
  { keys: 'Ctrl+Shift+F', label: '专注模式' },
  { keys: 'Ctrl+F / Ctrl+H', label: '查找 / 替换' },
  { keys: 'Ctrl+Shift+T', label: '大纲' },
  { keys: 'F7', label: '拼写检查' },
];

export const ABOUT_LINE = 'Quirevale / 砚舟 —— 结构感知、本地优先的 Markdown 工作台。';

/** The about section's second line; `engine` is the web engine's name and major version. */
export function versionLine(version: string, engine: string): string {
  return `版本 ${version} · 编辑器 TipTap 3 · Svelte 5 · ${engine}`;
}

/** The cache section's hint line. */
export function cacheHint(stats: { entries: number; bytes: number } | null): string {
  return stats ? `${stats.entries} 项，占用 ${formatBytes(stats.bytes)}` : '不可用';
}

/** The spelling languages as typed ("en_US, de_DE" or with spaces): the valid codes, each once; nothing for the locale's language. */
export function parseLanguageList(text: string): string[] {
  return languageCodes(text.split(/[\s,;，；]+/u).filter((code) => code !== ''));
}

/** What the spell checker's state says under its field. */
export function spellingHint(state: { languages: readonly string[]; available: readonly string[] } | null, enabled: boolean): string {
  if (state === null) return '';
  const installed = state.available.length > 0 ? state.available.join(', ') : '无';
  if (!enabled) return `已安装的词典：${installed}`;
  const used = state.languages.length > 0 ? state.languages.join(', ') : '无（没有合适的词典）';
  return `正在使用：${used}；已安装的词典：${installed}`;
}
