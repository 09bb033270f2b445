import type { CodeTheme, TokenRange } from './codeTokens';

/** What the page asks the colouring worker. */
export interface CodeColourRequest {
  id: number;
  theme: CodeTheme;
  language: string;
  code: string;
}

/** Its answer: the ranges (null for a language that names no grammar), or the failure's text. */
export type CodeColourReply = { id: number; ranges: TokenRange[] | null } | { id: number; error: string };
