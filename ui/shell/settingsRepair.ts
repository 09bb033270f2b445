// Whatever a settings file holds, the record built from it is complete and
// valid: missing, mistyped and out-of-range values take their defaults or are
// clamped, and unknown keys are dropped.
import { isAbsolutePath } from './paths';
import { SIDEBAR_WIDTH } from './sidebarWidth';
import {
  defaultSettings,
  type DeleteIntentMode,
  type MermaidTheme,
  type Settings,
  type SidebarTab,
  type ThemeSetting,
  type ViewPosition,
} from './settingsRecord';

type Plain = Record<string, unknown>;

function isPlainObject(value: unknown): value is Plain {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Merges `patch` into `base`: lists are replaced only by lists, objects merge
 * key by key, an undefined patch keeps the base, anything else replaces it.
 */
export function deepMerge(base: unknown, patch: unknown): unknown {
  if (patch === undefined) return base;
  if (Array.isArray(base)) return Array.isArray(patch) ? patch : base;
  if (isPlainObject(base) && isPlainObject(patch)) {
    const merged: Plain = { ...base };
    for (const [key, value] of Object.entries(patch)) {
      // A parsed file may hold an own "__proto__" key; assigning it would swap the prototype.
      if (key === '__proto__') continue;
      merged[key] = Object.hasOwn(base, key) ? deepMerge(base[key], value) : value;
    }
    return merged;
  }
  return patch;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function bool(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

function integerIn(value: unknown, min: number, max: number, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.round(value)));
}

function nonEmptyOrNull(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

// A relative path has no folder to be taken from: it would name another
// file as the working directory changes, so it is dropped.
function absoluteOrNull(value: unknown): string | null {
  return typeof value === 'string' && isAbsolutePath(value) ? value : null;
}

function absolutePaths(value: unknown): string[] {
  return strings(value, []).filter(isAbsolutePath);
}

function viewPosition(value: unknown): ViewPosition | null {
  if (!isPlainObject(value)) return null;
  const count = (field: unknown) => integerIn(field, 0, Number.MAX_SAFE_INTEGER, 0);
  return {
    block: count(value.block),
    offset: count(value.offset),
    cursorBlock: count(value.cursorBlock),
    cursorOffset: count(value.cursorOffset),
  };
}

function strings(value: unknown, fallback: string[]): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : fallback;
}

function group(value: unknown): Plain {
  return isPlainObject(value) ? value : {};
}

/** The most dictionaries checked at once, and what a language code may hold (as its dictionary file is named). */
export const MAX_SPELLING_LANGUAGES = 4;
const LANGUAGE_CODE = /^[A-Za-z][A-Za-z_-]{0,31}$/;

/** The valid codes of a language list, each once, at most `MAX_SPELLING_LANGUAGES`. */
export function languageCodes(value: unknown): string[] {
  const valid = strings(value, []).filter((code) => LANGUAGE_CODE.test(code));
  return [...new Set(valid)].slice(0, MAX_SPELLING_LANGUAGES);
}

const THEMES: readonly ThemeSetting[] = ['light', 'dark', 'system'];
const MERMAID_THEMES: readonly MermaidTheme[] = ['default', 'dark', 'neutral', 'forest'];
const DELETE_MODES: readonly DeleteIntentMode[] = ['always', 'structural-only', 'off'];
const SIDEBAR_TABS: readonly SidebarTab[] = ['files', 'outline'];

/** Builds a valid record, field by field, from any value. */
export function repairSettings(raw: unknown): Settings {
  const d = defaultSettings();
  const v = group(raw);
  const autosave = group(v.autosave);
  const render = group(v.render);
  const editor = group(v.editor);
  const sidebar = group(v.sidebar);
  const deleteIntent = group(v.deleteIntent);
  const exportGroup = group(v.export);
  const spellcheck = group(v.spellcheck);
  const session = group(v.session);
  return {
    theme: oneOf(v.theme, THEMES, d.theme),
    lastDirectory: absoluteOrNull(v.lastDirectory),
    recentFiles: absolutePaths(v.recentFiles),
    autosave: {
      enabled: bool(autosave.enabled, d.autosave.enabled),
      intervalMs: integerIn(autosave.intervalMs, 1000, 600000, d.autosave.intervalMs),
    },
    watchExternalChanges: bool(v.watchExternalChanges, d.watchExternalChanges),
    render: {
      mermaidTheme: oneOf(render.mermaidTheme, MERMAID_THEMES, d.render.mermaidTheme),
      debounceMs: integerIn(render.debounceMs, 0, 5000, d.render.debounceMs),
      timeoutMs: integerIn(render.timeoutMs, 1000, 120000, d.render.timeoutMs),
    },
    mermaidSidecarPath: nonEmptyOrNull(v.mermaidSidecarPath),
    imageAssetDir: typeof v.imageAssetDir === 'string' ? v.imageAssetDir : d.imageAssetDir,
    offerTrashUnusedPictures: bool(v.offerTrashUnusedPictures, d.offerTrashUnusedPictures),
    editor: {
      fontSize: integerIn(editor.fontSize, 11, 28, d.editor.fontSize),
      focusMode: bool(editor.focusMode, d.editor.focusMode),
    },
    sidebar: {
      visible: bool(sidebar.visible, d.sidebar.visible),
      width: integerIn(sidebar.width, SIDEBAR_WIDTH.min, SIDEBAR_WIDTH.max, d.sidebar.width),
      tab: oneOf(sidebar.tab, SIDEBAR_TABS, d.sidebar.tab),
    },
    deleteIntent: {
      structures: strings(deleteIntent.structures, d.deleteIntent.structures),
      mode: oneOf(deleteIntent.mode, DELETE_MODES, d.deleteIntent.mode),
      rememberLastChoice: bool(deleteIntent.rememberLastChoice, d.deleteIntent.rememberLastChoice),
      rememberWindowMs: integerIn(deleteIntent.rememberWindowMs, 0, 60000, d.deleteIntent.rememberWindowMs),
    },
    export: { lastDirectory: nonEmptyOrNull(exportGroup.lastDirectory) },
    spellcheck: {
      enabled: bool(spellcheck.enabled, d.spellcheck.enabled),
      languages: languageCodes(spellcheck.languages),
    },
    session: {
      restore: bool(session.restore, d.session.restore),
      folder: absoluteOrNull(session.folder),
      document: absoluteOrNull(session.document),
      view: viewPosition(session.view),
    },
  };
}
