import { Extension, InputRule } from '@tiptap/core';

/** A text block holding exactly "```mermaid", closed by a space or Enter. */
export const MERMAID_FENCE_INPUT = /^```mermaid[ \n]$/;

/**
 * Turns a typed Mermaid fence opener into an empty diagram block. It runs
 * before the code block's own fence rule, which would otherwise make a code
 * block with the language "mermaid".
 */
export const MermaidFence = Extension.create({
  name: 'mermaidFence',
  priority: 1001,

  addInputRules() {
    return [
      new InputRule({
        find: MERMAID_FENCE_INPUT,
        handler: ({ state, range }) => {
          const $from = state.doc.resolve(range.from);
          if ($from.depth === 0 || range.from !== $from.start() || range.to !== $from.end()) return null;
          const mermaidType = state.schema.nodes.mermaid;
          const holder = $from.node($from.depth - 1);
          const index = $from.index($from.depth - 1);
          if (!mermaidType || !holder.canReplaceWith(index, index + 1, mermaidType)) return null;
          const blockPos = $from.before();
          state.tr.replaceWith(blockPos, blockPos + $from.parent.nodeSize, mermaidType.create({ code: '' }));
        },
      }),
    ];
  },
});
