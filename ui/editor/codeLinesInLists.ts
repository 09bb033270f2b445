import { Extension } from '@tiptap/core';

const LIST_ITEMS = new Set(['listItem', 'taskItem']);

/**
 * Enter inside a code block that sits directly in a list item adds a line to
 * the code. The list item's Enter, which splits the item around the cursor,
 * would otherwise come before the code block's own keys: among extensions of
 * equal priority the one listed last gets a key first, and the list items are
 * listed after the kit that holds the code block. The code block's rule for
 * leaving it (Enter at its end after two empty lines) is applied here too.
 */
export const CodeLinesInLists = Extension.create({
  name: 'codeLinesInLists',
  priority: 101,
  addKeyboardShortcuts() {
    return {
      Enter: ({ editor }) => {
        const { $from, empty } = editor.state.selection;
        if (!empty || !$from.parent.type.spec.code || !LIST_ITEMS.has($from.node(-1).type.name)) return false;
        const atEnd = $from.parentOffset === $from.parent.content.size;
        if (atEnd && $from.parent.textContent.endsWith('\n\n')) {
          return editor
            .chain()
            .command(({ tr }) => {
              tr.delete($from.pos - 2, $from.pos);
              return true;
            })
            .exitCode()
            .run();
        }
        return editor.commands.newlineInCode();
      },
    };
  },
});
