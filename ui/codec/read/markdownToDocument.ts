import type { ParseResult } from '../types';

/** Reads Markdown into the block document. Never throws. (Being built.) */
export function markdownToDocument(text: unknown): ParseResult {
  void text;
  return { doc: { type: 'doc', content: [{ type: 'paragraph' }] }, diagnostics: [] };
}
