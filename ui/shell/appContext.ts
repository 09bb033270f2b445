// What the frame's components reach: the shared state objects of the page.
// Components read them and call their operations; they keep no copies.
import { getContext, setContext } from 'svelte';
import type { CloseGuard } from './CloseGuard.svelte';
import type { DocumentSession } from './DocumentSession.svelte';

/** The editor controller as the frame uses it. */
export interface FrameController {
  readonly editor: unknown | null;
  readonly version: number;
  readonly diagnostics: readonly string[];
  isActive(name: string, attrs?: Record<string, unknown>): boolean;
  canUndo(): boolean;
  canRedo(): boolean;
  // The command chain of the editor framework; its methods are the schema's commands.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  commandChain(): any;
  getMarkdown(): string;
  focus(): void;
}

export interface FrameSettings {
  readonly value: { editor: { focusMode: boolean; fontSize: number } };
  update(patch: { editor?: { focusMode?: boolean } }): Promise<void>;
}

export interface FramePanels {
  openLinkDialog(initial?: { href: string; text: string } | null): void;
  openGitPanel(): void;
  openSettingsPanel(): void;
}

export interface CacheStatsRecord {
  entries: number;
  bytes: number;
}

/** Host services the frame calls directly. */
export interface FrameHost {
  getCacheSize(): Promise<CacheStatsRecord>;
  clearCache(): Promise<CacheStatsRecord>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

export interface AppServices {
  session: DocumentSession;
  controller: FrameController;
  settings: FrameSettings;
  panels: FramePanels;
  closeGuard: CloseGuard;
  host: FrameHost;
  documentStats(markdown: string): { words: number; characters: number; blocks: number };
  /** Opens a web address with the system's handler. */
  openUrl(href: string): Promise<void>;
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
