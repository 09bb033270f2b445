import type { DocumentStats } from '../types';
import { findCutPoints } from './cutPoints';
import { parseMarkdownPiece } from './markdownProcessor';
import { forgetReadShapes, pieceShapeOf, readShapeOf, type PieceShape } from './pieceShape';
import { countText } from './textCounts';

/**
 * Pieces for counting are small, so that after an edit only a few kilobytes are
 * parsed again; the counts of every other piece come from the previous call.
 */
const STATS_PIECE_LENGTH = 2 * 1024;

interface PieceCounts extends PieceShape {
  words: number;
  characters: number;
}

/**
 * Counts of the pieces of the last call, keyed by piece text. Replaced on every
 * call by the pieces that call used, so it holds at most one document's worth.
 */
let previousPieces = new Map<string, PieceCounts>();

/**
 * Words, characters and top-level blocks of a Markdown text. Blocks are the
 * top-level syntax nodes (front matter, HTML blocks and definitions count); when
 * the text cannot be parsed, 0 for blank text and 1 otherwise.
 */
export function documentStats(text: unknown): DocumentStats {
  if (typeof text !== 'string') return { words: 0, characters: 0, blocks: 0 };
  const current = new Map<string, PieceCounts>();
  try {
    const total = { words: 0, characters: 0, blocks: 0 };
    const cuts = findCutPoints(text, STATS_PIECE_LENGTH);
    let start = 0;
    let cutIndex = 0;
    while (start < text.length) {
      const end = cutIndex < cuts.length ? cuts[cutIndex] : text.length;
      cutIndex++;
      const pieceText = text.slice(start, end);
      const counts = current.get(pieceText) ?? previousPieces.get(pieceText) ?? countPiece(pieceText);
      current.set(pieceText, counts);
      // A piece whose last block runs on (an unclosed fence, say) takes in the next.
      if (end < text.length && !counts.closedAtEnd) continue;
      total.words += counts.words;
      total.characters += counts.characters;
      total.blocks += counts.blocks;
      start = end;
    }
    previousPieces = current;
    forgetReadShapes();
    return total;
  } catch {
    previousPieces = new Map();
    forgetReadShapes();
    const { words, characters } = countText(text);
    return { words, characters, blocks: isBlankText(text) ? 0 : 1 };
  }
}

function countPiece(text: string): PieceCounts {
  const shape = readShapeOf(text) ?? pieceShapeOf(text, parseMarkdownPiece(text));
  return { ...countText(text), ...shape };
}

function isBlankText(text: string): boolean {
  return /^\s*$/.test(text);
}
