import type { MarkdownPiece } from './markdownPiece';

/**
 * The file made of the pieces of the top-level blocks, in order: empty pieces
 * dropped, one blank line between pieces, the last piece's final line ending
 * after it (one line feed, except for a whole-document source block), and
 * empty text when nothing remains.
 */
export function joinMarkdownPieces(pieces: readonly MarkdownPiece[]): string {
  const present = pieces.filter((piece) => piece.text !== '');
  if (present.length === 0) return '';
  const last = present.length - 1;
  const texts = present.map((piece, index) =>
    index < last && piece.textBeforeMore !== undefined ? piece.textBeforeMore : piece.text,
  );
  return texts.join('\n\n') + present[last].finalLineEnd;
}
