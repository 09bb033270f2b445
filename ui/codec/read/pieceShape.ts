import { lastContentLineEnd } from './cutPoints';
import { sourceTextOf } from './sourceText';
import { endOffset, type SyntaxNode } from './syntaxNode';

/** What counting needs from a parsed piece of a document. */
export interface PieceShape {
  /** Top-level blocks of the piece. */
  blocks: number;
  /** Whether the piece's last block ends before its trailing blank lines, so a cut after it is sound. */
  closedAtEnd: boolean;
}

/**
 * A piece is closed at its end when its last block ends before its trailing
 * blank lines. One whose last block runs on past them was still open (an
 * unclosed fence, say) and would have taken in the next piece too.
 */
export function pieceShapeOf(text: string, tree: SyntaxNode): PieceShape {
  const children = tree.children ?? [];
  if (children.length === 0) return { blocks: 0, closedAtEnd: true };
  const lastEnd = endOffset(children[children.length - 1]);
  const closedAtEnd = lastEnd !== undefined && lastEnd + sourceTextOf(text).base <= lastContentLineEnd(text);
  return { blocks: children.length, closedAtEnd };
}

// Opening a file reads it into the editor and then counts it for the status
// bar; both cut it into the same pieces. The reader leaves the shape of every
// piece it parsed here, so that the first count after a read parses nothing
// again. Only the last read's pieces are kept, and only until the next count.
let lastReadShapes = new Map<string, PieceShape>();

export function rememberReadShapes(shapes: Map<string, PieceShape>): void {
  lastReadShapes = shapes;
}

/** The shape of a piece of the last text read, if the reader parsed exactly that piece. */
export function readShapeOf(text: string): PieceShape | undefined {
  return lastReadShapes.get(text);
}

export function forgetReadShapes(): void {
  lastReadShapes = new Map();
}
