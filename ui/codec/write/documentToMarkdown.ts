import { joinMarkdownPieces } from './joinMarkdownPieces';
import { type MarkdownPiece, writeBlockPiece } from './markdownPiece';
import { contentOf, isJsonObject } from './nodeAccess';

export { joinMarkdownPieces, joinedSegments } from './joinMarkdownPieces';
export { type MarkdownPiece, writeBlockPiece } from './markdownPiece';
export { MarkdownPieceCache } from './markdownPieceCache';

/**
 * The Markdown text of a block document. Untouched top-level blocks are
 * written as their stored source, byte for byte; every other block in the
 * fixed style. Never throws: whatever cannot be written falls back to its
 * stored source or to nothing, and the rest is still written.
 */
export function documentToMarkdown(doc: unknown): string {
  return joinMarkdownPieces(writeBlockPieces(isJsonObject(doc) ? contentOf(doc) : []));
}

/** What each of the top-level `blocks` contributes to the file, in order. */
export function writeBlockPieces(blocks: readonly unknown[]): MarkdownPiece[] {
  const pieces: MarkdownPiece[] = [];
  let previous: MarkdownPiece | null = null;
  for (const block of blocks) {
    const piece = writeBlockPiece(block, previous);
    pieces.push(piece);
    if (piece.text !== '') previous = piece;
  }
  return pieces;
}

/**
 * The Markdown of one top-level block as `documentToMarkdown` writes it when
 * the block stands alone: its stored source when untouched, else the block
 * written anew. No line ending at its end; empty text when it writes nothing.
 */
export function blockToMarkdown(block: unknown): string {
  return writeBlockPiece(block, null).text;
}
