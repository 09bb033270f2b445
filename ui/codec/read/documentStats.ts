import type { DocumentStats } from '../types';
import { findCutPoints, lastContentLineEnd } from './cutPoints';
import { parseMarkdownPiece } from './markdownProcessor';
import { sourceTextOf } from './sourceText';
import { endOffset } from './syntaxNode';
import { countText } from './textCounts';

/**
 * Pieces for counting are small, so that after an edit only a few kilobytes are
 * parsed again; the counts of every other piece come from the previous call.
 */
const STATS_PIECE_LENGTH = 2 * 1024;

interface PieceCounts {
  words: number;
  characters: number;
  blocks: number;
  /** Whether the piece's last block ends before its trailing blank lines, so a cut after it is sound. */
  closedAtEnd: boolean;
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
    return total;
  } catch {
    previousPieces = new Map();
    const { words, characters } = countText(text);
    return { words, characters, blocks: isBlankText(text) ? 0 : 1 };
  }
}

function countPiece(text: string): PieceCounts {
  const source = sourceTextOf(text);
  const children = parseMarkdownPiece(text).children ?? [];
  const { words, characters } = countText(text);
  const last = children[children.length - 1];
  const lastEnd = last ? endOffset(last) : 0;
  const closedAtEnd = lastEnd !== undefined && lastEnd + source.base <= lastContentLineEnd(text);
  return { words, characters, blocks: children.length, closedAtEnd };
}


function isBlankText(text: string): boolean {
  return /^\s*$/.test(text);
}
