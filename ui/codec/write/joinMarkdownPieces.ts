import type { MarkdownPiece } from './markdownPiece';

/**
 * The file made of the pieces of the top-level blocks, in order, empty pieces
 * dropped; empty text when nothing remains.
 *
 * Two pieces that followed each other in the file are joined by the text that
 * lay between them there when both are still their stored text (or that text
 * edited in place), and also when that text is blank lines only; any other two
 * by one blank line. The last piece is followed by what followed it in the
 * file when it was last there, else by one line ending. Rewritten pieces take
 * the line ending of their own source; new pieces, blank lines and line
 * endings that of the file the blocks were read from, a line feed for a new
 * document.
 */
export function joinMarkdownPieces(pieces: readonly MarkdownPiece[]): string {
  const present = pieces.filter((piece) => piece.text !== '');
  if (present.length === 0) return '';
  const lineEnd = present.find((piece) => piece.lineEnd !== null)?.lineEnd ?? '\n';
  const last = present.length - 1;
  let text = present[0].before ?? '';
  present.forEach((piece, index) => {
    const next = present[index + 1];
    const closed = next !== undefined && piece.textBeforeMore !== undefined;
    const own = closed ? piece.textBeforeMore! : piece.text;
    text += piece.writtenAnew || closed ? withLineEnds(own, piece.ownLineEnd ?? lineEnd) : own;
    const stable = piece.stable && !closed;
    text += index < last ? separator(piece, stable, next, lineEnd) : ending(piece, stable, lineEnd);
  });
  return text;
}

function separator(piece: MarkdownPiece, stable: boolean, next: MarkdownPiece, lineEnd: string): string {
  if (piece.after !== null && next.identity !== null && piece.next === next.identity) {
    if (stable && next.stable) return piece.tail + piece.after;
    if (isBlankLines(piece.after)) return (stable ? piece.tail : '') + piece.after;
  }
  return lineEnd + lineEnd;
}

function ending(piece: MarkdownPiece, stable: boolean, lineEnd: string): string {
  if (piece.finalLineEnd !== null) return piece.finalLineEnd;
  if (piece.after !== null && piece.next === '') return (stable ? piece.tail : '') + piece.after;
  return lineEnd;
}

/** Whether a text between two blocks is at least one blank line and nothing else. */
function isBlankLines(text: string): boolean {
  return /^[ \t]*(?:(?:\r\n|\r|\n)[ \t]*){2,}$/.test(text);
}

function withLineEnds(text: string, lineEnd: string): string {
  return lineEnd === '\n' ? text : text.replace(/\r\n|\r|\n/g, lineEnd);
}
