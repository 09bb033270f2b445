/**
 * The blocks of a Markdown file that differ from its committed text, read
 * with the codec so that a block is what the editor shows as one block and
 * its text is what the writer gives for it: an untouched block is its
 * source, byte for byte. Meant for the document worker: the texts are parsed
 * whole.
 */
import { markdownToDocument } from '../read/markdownToDocument';
import type { JsonNode } from '../types';
import { type MarkdownPiece, writeBlockPiece } from '../write/documentToMarkdown';
import { blockChanges, type BlockChange } from './blockChanges';

/** The top-level blocks of a text that write anything, each with the Markdown the writer gives it. */
export interface ReadBlocks {
  texts: string[];
  blocks: JsonNode[];
}

/** The blocks of `text`, in order, as the editor would read them and the writer give them. */
export function readBlocks(text: string): ReadBlocks {
  const read: ReadBlocks = { texts: [], blocks: [] };
  if (text.trim() === '') return read;
  let previous: MarkdownPiece | null = null;
  for (const block of markdownToDocument(text).doc.content) {
    const piece = writeBlockPiece(block, previous);
    if (piece.text === '') continue;
    read.texts.push(piece.text);
    read.blocks.push(block);
    previous = piece;
  }
  return read;
}

/** The Markdown of each top-level block of `text` that writes anything, in order, as the writer gives it. */
export function blockTexts(text: string): string[] {
  return readBlocks(text).texts;
}

/** The changes of `current` against `committed` (null: the file is not committed, every block is new). */
export function fileChanges(current: string, committed: string | null): BlockChange[] {
  return blockChanges(blockTexts(current), committed === null ? [] : blockTexts(committed));
}
