/**
 * The blocks of a Markdown file that differ from its committed text, read
 * with the codec so that a block is what the editor shows as one block and
 * its text is what the writer gives for it: an untouched block is its
 * source, byte for byte. Meant for the document worker: the texts are parsed
 * whole.
 */
import { markdownToDocument } from '../read/markdownToDocument';
import { type MarkdownPiece, writeBlockPiece } from '../write/documentToMarkdown';
import { blockChanges, type BlockChange } from './blockChanges';

/** The Markdown of each top-level block of `text` that writes anything, in order, as the writer gives it. */
export function blockTexts(text: string): string[] {
  if (text.trim() === '') return [];
  const texts: string[] = [];
  let previous: MarkdownPiece | null = null;
  for (const block of markdownToDocument(text).doc.content) {
    const piece = writeBlockPiece(block, previous);
    if (piece.text === '') continue;
    texts.push(piece.text);
    previous = piece;
  }
  return texts;
}

/** The changes of `current` against `committed` (null: the file is not committed, every block is new). */
export function fileChanges(current: string, committed: string | null): BlockChange[] {
  return blockChanges(blockTexts(current), committed === null ? [] : blockTexts(committed));
}
