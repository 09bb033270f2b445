import type { Extensions } from '@tiptap/core';
import type { CodeColourer, CodeTheme } from '../render';
import { CodeBlockLanguage } from './codeBlockLanguage';
import { CodeHighlight } from './codeHighlight';

export interface CodeBlockAddonOptions {
  /** Pins the code colours to one theme; absent, they follow the page theme. */
  codeTheme?: CodeTheme;
  colours: CodeColourer;
}

/** The code block's language label and its syntax colours, in that order. */
export function codeBlockAddons(options: CodeBlockAddonOptions): Extensions {
  return [CodeBlockLanguage, CodeHighlight.configure({ codeTheme: options.codeTheme, colours: options.colours })];
}
