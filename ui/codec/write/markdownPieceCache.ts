import { joinMarkdownPieces } from './joinMarkdownPieces';
import { type MarkdownPiece, writeBlockPiece } from './markdownPiece';

interface CachedPiece {
  readonly piece: MarkdownPiece;
  /** The text of the list piece it was written after, if any: all a piece ever depends on. */
  readonly previousList: string | null;
}

/**
 * Writes a document while remembering each top-level block's piece under a key
 * that stands for the block's content, such as the editor's immutable node.
 * After a small edit only the blocks with new keys are fingerprinted and
 * written; the text is exactly what `documentToMarkdown` gives for the same
 * blocks.
 */
export class MarkdownPieceCache<Key extends object = object> {
  #pieces = new WeakMap<Key, CachedPiece>();

  /**
   * The Markdown of the blocks, given in document order as their key and a
   * function that yields the block's JSON, called only when the key is new.
   */
  write(blocks: Iterable<readonly [key: Key, block: () => unknown]>): string {
    return joinMarkdownPieces(this.pieces(blocks));
  }

  /** What each block contributes to the file, in the order given. */
  pieces(blocks: Iterable<readonly [key: Key, block: () => unknown]>): MarkdownPiece[] {
    const pieces: MarkdownPiece[] = [];
    let previous: MarkdownPiece | null = null;
    for (const [key, block] of blocks) {
      const piece = this.#pieceFor(key, block, previous);
      pieces.push(piece);
      if (piece.text !== '') previous = piece;
    }
    return pieces;
  }

  #pieceFor(key: Key, block: () => unknown, previous: MarkdownPiece | null): MarkdownPiece {
    const previousList = previous?.listMarker != null ? previous.text : null;
    const cached = this.#pieces.get(key);
    if (cached && (!cached.piece.dependsOnPrevious || cached.previousList === previousList)) return cached.piece;
    const piece = writeBlockPiece(block(), previous);
    this.#pieces.set(key, { piece, previousList });
    return piece;
  }
}
