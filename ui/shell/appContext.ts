// What the frame's components reach: the page's stores and services.
// Components read them and call their operations; they keep no copies.
import { getContext, setContext } from 'svelte';
import type { Action } from '../actions/action';
import type { ActionContext } from '../actions/actionContext';
import type { EditorController } from '../editor/EditorController.svelte';
import type { EditorEnvironment } from '../editor/environment';
import type { ChangeMarkStore } from './ChangeMarkStore.svelte';
import type { CloseGuard } from './CloseGuard.svelte';
import type { ContextMenu } from './ContextMenu.svelte';
import type { DeleteIntentController } from './DeleteIntentController.svelte';
import type { DocumentSession } from './DocumentSession.svelte';
import type { Exporter } from './Exporter.svelte';
import type { FileTree } from './FileTree.svelte';
import type { FindBar } from './FindBar.svelte';
import type { GitPanelState } from './GitPanelState.svelte';
import type { GitStore } from './GitStore.svelte';
import type { LastSession } from './LastSession.svelte';
import type { Lightbox } from './Lightbox.svelte';
import type { Notices } from './Notices.svelte';
import type { Outline } from './Outline.svelte';
import type { Reformatter } from './Reformatter.svelte';
import type { RenderCacheStore } from './RenderCacheStore.svelte';
import type { SpellChecking } from './SpellChecking.svelte';
import type { SettingsDialogState } from './SettingsDialogState.svelte';
import type { SidebarTab } from './settingsRecord';
import type { UiPanels } from './UiPanels.svelte';
import type { UnsavedJournal } from './UnsavedJournal.svelte';
import type { WindowTitle } from './WindowTitle.svelte';
import type { Workspace } from './Workspace.svelte';

export interface FrameSettings {
  readonly value: {
    editor: { focusMode: boolean; fontSize: number };
    recentFiles: string[];
    sidebar: { visible: boolean; width: number; tab: SidebarTab };
  };
  update(patch: {
    editor?: { focusMode?: boolean };
    sidebar?: { visible?: boolean; width?: number; tab?: SidebarTab };
  }): Promise<void>;
}

export interface AppServices {
  session: DocumentSession;
  notices: Notices;
  workspace: Workspace;
  git: GitStore;
  /** The workspace folder's tree in the sidebar. */
  tree: FileTree;
  /** The document's headings in the sidebar's outline tab. */
  outline: Outline;
  /** The editor's marks beside blocks that differ from the last commit. */
  changeMarks: ChangeMarkStore;
  /** What the Git panel keeps between openings. */
  gitPanel: GitPanelState;
  /** HTML and PDF export, and copying the Markdown; busy while an export runs. */
  exporter: Exporter;
  title: WindowTitle;
  /** The folder and document the user left, reopened at the next start. */
  lastSession: LastSession;
  /** Find and replace in the document. */
  find: FindBar;
  /** Reformatting the document on request, with its preview. */
  reformat: Reformatter;
  controller: EditorController;
  settings: FrameSettings;
  panels: UiPanels;
  /** The full-window picture viewer. */
  lightbox: Lightbox;
  /** The editor's context menu while it is open. */
  contextMenu: ContextMenu;
  /** The delete guard's question, answers and notice. */
  deleteIntent: DeleteIntentController;
  closeGuard: CloseGuard;
  journal: UnsavedJournal;
  /** The render cache's statistics and its clearing, for the status bar and the settings dialog. */
  renderCache: RenderCacheStore;
  /** The web view's spell checker following the settings, and the host's answer. */
  spellChecking: SpellChecking;
  /** The settings dialog's work beside the record: versions, mmdc detection, pickers. */
  settingsDialog: SettingsDialogState;
  /** The page's action table and what its actions act on. */
  actions: readonly Action[];
  actionContext: ActionContext;
  /** What the editor is handed. */
  editorEnvironment: EditorEnvironment;
  /** Counts the document away from the page's thread where it can. */
  counter: {
    count(markdown: string): Promise<{ words: number; characters: number; blocks: number }>;
    dispose(): void;
  };
}

const KEY = Symbol('quirevale-app');

export function provideApp(services: AppServices): void {
  setContext(KEY, services);
}

export function useApp(): AppServices {
  const services = getContext<AppServices | undefined>(KEY);
  if (!services) throw new Error('The frame was drawn outside the application root.');
  return services;
}
