import type { DocumentStats } from '../types';

/** Words, characters and top-level blocks of a Markdown text. (Being built.) */
export function documentStats(text: unknown): DocumentStats {
  void text;
  return { words: 0, characters: 0, blocks: 0 };
}
