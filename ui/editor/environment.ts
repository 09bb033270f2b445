// What the editor is handed by the page instead of reaching for the page's
// objects itself: settings, panels, host commands, the document's folder,
// the renderers, the key bindings of the page's actions and node views.
import type { NodeViewRenderer } from '@tiptap/core';
import { renderServices, type RenderServices } from '../render';
import type { EditorCommand } from './editorCommand';
import type { LinkAtSelection } from './selectionLink';

export interface EditorSettingsView {
  readonly value: { editor: { fontSize: number; focusMode: boolean } };
}

export interface EditorPanels {
  openLinkDialog(initial?: LinkAtSelection | null): void;
}

/** Host services the editor calls. */
export interface EditorHostCommands {
  /** Opens an address with the system's handler. */
  openUrl(href: string): Promise<unknown> | unknown;
}

/** A key of the page's action table as the editor binds it. */
export interface EditorKeyBinding {
  matches(event: KeyboardEvent): boolean;
  command: EditorCommand;
}

export interface EditorEnvironment {
  settings: EditorSettingsView;
  panels: EditorPanels;
  host: EditorHostCommands;
  /** The folder of the open document, or null for an untitled one. */
  documentFolder(): string | null;
  render: RenderServices;
  /** Tried in order before the editor's own keys; a binding that runs ends the key press. */
  keyBindings: readonly EditorKeyBinding[];
  /** Node views by node name, drawn instead of the node's HTML form. */
  nodeViews: Readonly<Record<string, NodeViewRenderer>>;
}

export const NO_URL_OPENER = '没有可用的系统打开方式';

/** An environment with nothing attached, completed by `parts` (tests and tools). */
export function editorEnvironment(parts: Partial<EditorEnvironment> = {}): EditorEnvironment {
  return {
    settings: { value: { editor: { fontSize: 16, focusMode: false } } },
    panels: { openLinkDialog: () => {} },
    host: { openUrl: () => Promise.reject(new Error(NO_URL_OPENER)) },
    documentFolder: () => null,
    render: renderServices,
    keyBindings: [],
    nodeViews: {},
    ...parts,
  };
}
