// The settings record: every user preference, in the key order of the file.

export type ThemeSetting = 'light' | 'dark' | 'system';
import type { MermaidTheme } from '../render/diagramTypes';
import type { ViewPosition } from '../editor/viewPosition';
import { SIDEBAR_WIDTH } from './sidebarWidth';

export type { MermaidTheme, ViewPosition };
export type DeleteIntentMode = 'always' | 'structural-only' | 'off';
/** What the sidebar shows: the files of the workspace, or the document's outline. */
export type SidebarTab = 'files' | 'outline';

export interface Settings {
  theme: ThemeSetting;
  lastDirectory: string | null;
  recentFiles: string[];
  autosave: { enabled: boolean; intervalMs: number };
  watchExternalChanges: boolean;
  render: { mermaidTheme: MermaidTheme; debounceMs: number; timeoutMs: number };
  mermaidSidecarPath: string | null;
  imageAssetDir: string;
  /** After a save, offer to move pictures of the asset folder that no document mentions any more to the desktop's trash. */
  offerTrashUnusedPictures: boolean;
  editor: { fontSize: number; focusMode: boolean };
  /** The sidebar column: shown or collapsed, its width in CSS pixels, and the tab it shows. */
  sidebar: { visible: boolean; width: number; tab: SidebarTab };
  deleteIntent: {
    structures: string[];
    mode: DeleteIntentMode;
    rememberLastChoice: boolean;
    rememberWindowMs: number;
  };
  export: { lastDirectory: string | null };
  /** The web view's spell checker; no languages means the locale's language, when its dictionary is installed. */
  spellcheck: { enabled: boolean; languages: string[] };
  /**
   * The window as the user last left it: the sidebar's folder and the
   * document with its position, reopened by a start without a file unless
   * `restore` is off.
   */
  session: { restore: boolean; folder: string | null; document: string | null; view: ViewPosition | null };
}

/** A partial record with the same nesting, as `update` takes it. */
export type SettingsPatch = {
  [K in keyof Settings]?: Settings[K] extends unknown[] | null
    ? Settings[K]
    : Settings[K] extends object
      ? Partial<Settings[K]>
      : Settings[K];
};

const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  theme: 'system',
  lastDirectory: null,
  recentFiles: [],
  autosave: { enabled: true, intervalMs: 30000 },
  watchExternalChanges: true,
  render: { mermaidTheme: 'default', debounceMs: 400, timeoutMs: 15000 },
  mermaidSidecarPath: null,
  imageAssetDir: 'assets',
  offerTrashUnusedPictures: true,
  editor: { fontSize: 16, focusMode: false },
  sidebar: { visible: true, width: SIDEBAR_WIDTH.initial, tab: 'files' },
  deleteIntent: {
    structures: ['table', 'image', 'mermaid', 'listItem', 'codeBlock'],
    mode: 'always',
    // Answering without asking is something a user turns on knowingly, never a default.
    rememberLastChoice: false,
    rememberWindowMs: 3000,
  },
  export: { lastDirectory: null },
  spellcheck: { enabled: true, languages: [] },
  session: { restore: true, folder: null, document: null, view: null },
} satisfies Settings);

/** A fresh deep copy of the defaults; the constant itself is never handed out. */
export function defaultSettings(): Settings {
  return structuredClone(DEFAULT_SETTINGS) as Settings;
}

/** The stored form: two-space JSON in field order and one final line feed. */
export function serializeSettings(record: Settings): string {
  return `${JSON.stringify(record, null, 2)}\n`;
}
