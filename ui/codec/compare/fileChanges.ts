/**
 * The blocks of a Markdown file that differ from its committed text, read
 * with the codec so that a block is what the editor shows as one block.
 * Meant for the document worker: both texts are parsed whole.
 */
import { markdownToDocument } from '../read/markdownToDocument';
import { blockChanges, type BlockChange } from './blockChanges';

/** The exact Markdown of each top-level block of `text`, in order. */
export function blockSources(text: string): string[] {
  if (text.trim() === '') return [];
  return markdownToDocument(text).doc.content.map((node) => {
    const source = (node.attrs as Record<string, unknown> | undefined)?.source;
    return typeof source === 'string' ? source : '';
  });
}

/** The changes of `current` against `committed` (null: the file is not committed, every block is new). */
export function fileChanges(current: string, committed: string | null): BlockChange[] {
  return blockChanges(blockSources(current), committed === null ? [] : blockSources(committed));
}
