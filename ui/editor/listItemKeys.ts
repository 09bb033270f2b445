import type { KeyboardShortcutCommand } from '@tiptap/core';

type Shortcuts = Record<string, KeyboardShortcutCommand>;

/**
 * A list item's Enter, Tab and Shift-Tab act on the item around the cursor
 * (split, sink, lift), and they come before the code block's own keys: among
 * extensions of equal priority the one listed last gets a key first. Inside a
 * code block these keys belong to the code (a new line, leaving the block after
 * two empty lines, indenting), so there the list item's shortcuts step aside.
 */
export function listItemKeysOutsideCode(shortcuts: Shortcuts): Shortcuts {
  const wrapped: Shortcuts = {};
  for (const [key, run] of Object.entries(shortcuts)) {
    wrapped[key] = (props) => !props.editor.state.selection.$from.parent.type.spec.code && run(props);
  }
  return wrapped;
}
