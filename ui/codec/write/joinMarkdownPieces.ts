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
  return joinedSegments(pieces).join('');
}

/**
 * The file of `joinMarkdownPieces` cut at the pieces, one segment per piece
 * given: a piece's text with what follows it (the first non-empty one also
 * with what precedes it), empty for an empty piece.
 */
export function joinedSegments(pieces: readonly MarkdownPiece[]): string[] {
  const segments = pieces.map(() => '');
  const present = pieces.flatMap((piece, index) => (piece.text === '' ? [] : [index]));
  if (present.length === 0) return segments;
  const lineEnd = pieces[present.find((index) => pieces[index].lineEnd !== null) ?? -1]?.lineEnd ?? '\n';
  const last = present.length - 1;
  present.forEach((at, index) => {
    const piece = pieces[at];
    const next = index < last ? pieces[present[index + 1]] : undefined;
    const closed = next !== undefined && piece.textBeforeMore !== undefined;
    const own = closed ? piece.textBeforeMore! : piece.text;
    let text = index === 0 ? (piece.before ?? '') : '';
    text += piece.writtenAnew || closed ? withLineEnds(own, piece.ownLineEnd ?? lineEnd) : own;
    const stable = piece.stable && !closed;
    text += next !== undefined ? separator(piece, stable, next, lineEnd) : ending(piece, stable, lineEnd);
    segments[at] = text;
  });
  return segments;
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
