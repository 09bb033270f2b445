import type { Extensions } from '@tiptap/core';

export interface CodeBlockAddonOptions {
  /** Pins the code colours to one theme; absent, they follow the page theme. */
  codeTheme?: 'light' | 'dark';
}

/**
 * The code block's language label and highlighter, in that order. Empty until
 * the colouring plugin lands; `editorExtensions` already places it.
 */
export function codeBlockAddons(_options: CodeBlockAddonOptions): Extensions {
  return [];
}
