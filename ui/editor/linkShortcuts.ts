import { Extension } from '@tiptap/core';
import { uiPanels, type UiPanels } from '../shell/UiPanels.svelte';

export interface LinkShortcutsOptions {
  panels: UiPanels;
}

/** Mod-k opens the link dialog with the link and text at the selection. */
export const LinkShortcuts = Extension.create<LinkShortcutsOptions>({
  name: 'linkShortcuts',

  addOptions() {
    return { panels: uiPanels };
  },

  addKeyboardShortcuts() {
    return {
      'Mod-k': () => {
        const { state } = this.editor;
        const { from, to } = state.selection;
        const href = this.editor.getAttributes('link').href;
        this.options.panels.openLinkDialog({
          href: typeof href === 'string' ? href : '',
          text: state.doc.textBetween(from, to, ' '),
        });
        return true;
      },
    };
  },
});
