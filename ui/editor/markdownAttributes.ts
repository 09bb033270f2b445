// Attributes that remember how a node was spelled in Markdown, so that a block
// written anew keeps it: a reference link's label, the rest of a fence's info
// string, whether a list is loose. Like the source attributes they live only in
// the editor's document: never rendered, never read from HTML.
import type { Attributes } from '@tiptap/core';

function spellingAttribute() {
  return {
    default: null,
    rendered: false,
    parseHTML: () => null,
  };
}

/** The spelling attributes of each node or mark type that has any. */
export const MARKDOWN_ATTRIBUTES: Readonly<Record<string, Attributes>> = {
  link: { reference: spellingAttribute() },
  codeBlock: { meta: spellingAttribute() },
  mermaid: { meta: spellingAttribute() },
  bulletList: { spread: spellingAttribute() },
  orderedList: { spread: spellingAttribute() },
  taskList: { spread: spellingAttribute() },
};
