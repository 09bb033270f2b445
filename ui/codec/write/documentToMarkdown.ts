import { joinMarkdownPieces } from './joinMarkdownPieces';
import { type MarkdownPiece, writeBlockPiece } from './markdownPiece';
import { contentOf, isJsonObject } from './nodeAccess';

export { joinMarkdownPieces } from './joinMarkdownPieces';
export { type MarkdownPiece, writeBlockPiece } from './markdownPiece';
export { MarkdownPieceCache } from './markdownPieceCache';

/**
 * The Markdown text of a block document. Untouched top-level blocks are
 * written as their stored source, byte for byte; every other block in the
 * fixed style. Never throws: whatever cannot be written falls back to its
 * stored source or to nothing, and the rest is still written.
 */
export function documentToMarkdown(doc: unknown): string {
  const blocks = isJsonObject(doc) ? contentOf(doc) : [];
  const pieces: MarkdownPiece[] = [];
  let previous: MarkdownPiece | null = null;
  for (const block of blocks) {
    const piece = writeBlockPiece(block, previous);
    pieces.push(piece);
    if (piece.text !== '') previous = piece;
  }
  return joinMarkdownPieces(pieces);
}

/**
 * The Markdown of one top-level block as `documentToMarkdown` writes it when
 * the block stands alone: its stored source when untouched, else the block
 * written anew. No line ending at its end; empty text when it writes nothing.
 */
export function blockToMarkdown(block: unknown): string {
  return writeBlockPiece(block, null).text;
}
