import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorKeyBinding } from './environment';

export interface ActionKeysOptions {
  bindings: readonly EditorKeyBinding[];
}

/**
 * The keys of the page's action table inside the editor. A binding that runs
 * handles the key press, so the window's own handler leaves it alone.
 */
export const ActionKeys = Extension.create<ActionKeysOptions>({
  name: 'actionKeys',
  // Above the schema's keys: a key the page's table claims means the page's action.
  priority: 1000,

  addOptions() {
    return { bindings: [] };
  },

  addProseMirrorPlugins() {
    const { bindings } = this.options;
    return [
      new Plugin({
        key: new PluginKey('actionKeys'),
        props: {
          handleKeyDown: (view, event) =>
            bindings.some((binding) => binding.matches(event) && binding.command(view.state, view.dispatch, view)),
        },
      }),
    ];
  },
});
