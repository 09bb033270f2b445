import { blockChanges, type BlockChange } from './blockChanges';
import { blockTexts } from './fileChanges';

// The committed text changes only with a commit or a checkout, while the
// document is compared with it after every save: its blocks are read once.
let last: { text: string; blocks: string[] } | null = null;

/** The block texts of a committed file, read again only when the text is new. */
export function committedBlocks(text: string): string[] {
  if (last?.text !== text) last = { text, blocks: blockTexts(text) };
  return last.blocks;
}

/** The changes of the current blocks (the writer's text of each) against a committed file. */
export function compareWithCommitted(current: readonly string[], committed: string): BlockChange[] {
  return blockChanges(current, committedBlocks(committed));
}
