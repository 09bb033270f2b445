import { findCutPoints } from './cutPoints';
import { mayUseIdentifiers, pieceLabels, scanDefinitionCandidates, type PieceLabels } from './definitionLabels';
import { parseMarkdownPiece, parseMarkdownTree, type DefinitionSeeds } from './markdownProcessor';
import { pieceShapeOf, rememberReadShapes, type PieceShape } from './pieceShape';
import { sourceSlice, sourceTextOf, type SourceText } from './sourceText';
import type { SyntaxNode } from './syntaxNode';

/** One piece of a document with its syntax tree; the tree's offsets index `source`. */
export interface ParsedPiece {
  source: SourceText;
  tree: SyntaxNode;
  /** Where the piece starts in the whole text. */
  offset: number;
}

/** What the caller may ask of a read in pieces. */
export interface PieceReadOptions {
  /**
   * Pieces, named by `pieceKey(start, end)` of their place in the whole text,
   * that are kept as source instead of parsed: the parser took too long on them.
   */
  keepAsSource?: ReadonlySet<string>;
  /** Told of each piece just before it is parsed. */
  onPiece?: (start: number, end: number) => void;
}

/** The name of the piece from `start` to `end` of the whole text. */
export function pieceKey(start: number, end: number): string {
  return `${start}:${end}`;
}

/** The syntax node type of a piece kept as source. */
export const KEPT_SOURCE_TYPE = 'keptSource';

/**
 * Pieces of about this many UTF-16 code units parse fastest: the parser's cost
 * grows faster than its input, while each parse has a fixed start-up cost.
 */
export const DEFAULT_PIECE_LENGTH = 2 * 1024;

/**
 * Parses a text in pieces cut at top-level block boundaries and hands each
 * piece's tree to `readPiece` as soon as it is parsed, keeping only what that
 * returns. The trees, read in order, hold exactly the top-level nodes the whole
 * text would parse into, each identical when read against its piece's text.
 *
 * A piece is first parsed with every label that looks defined anywhere; when a
 * label turns out not to be defined after all, the pieces that may refer to it
 * are parsed again and read again, their first result dropped. `readPiece`
 * must therefore not report anything outwards itself, and should not throw for
 * a tree that may be replaced: wrap failures in the result instead.
 *
 * Throws when the parser throws; the caller then treats the whole text as failed.
 */
export function readInPieces<R>(
  text: string,
  pieceLength: number,
  readPiece: (piece: ParsedPiece) => R,
  options: PieceReadOptions = {},
): R[] {
  const shapes = new Map<string, PieceShape>();
  rememberReadShapes(shapes);
  const cuts = findCutPoints(text, pieceLength);
  if (cuts.length === 0) {
    const source = sourceTextOf(text);
    const tree = parsePiece(source, 0, null, options);
    shapes.set(text, pieceShapeOf(text, tree));
    return [readPiece({ source, tree, offset: 0 })];
  }

  const candidates = scanDefinitionCandidates(text);
  const pieces = readValidPieces(text, cuts, candidates, readPiece, shapes, options);

  const definedLinks = new Set<string>();
  const definedFootnotes = new Set<string>();
  for (const { labels } of pieces) {
    for (const id of labels.definedLinks) definedLinks.add(id);
    for (const id of labels.definedFootnotes) definedFootnotes.add(id);
  }
  const exact: DefinitionSeeds = { links: [...definedLinks], footnotes: [...definedFootnotes] };
  const reread = (piece: ReadPiece<R>) =>
    readPiece({ source: piece.source, tree: parsePiece(piece.source, piece.offset, exact, options), offset: piece.offset });

  if (!containsAll(candidates.links, definedLinks) || !containsAll(candidates.footnotes, definedFootnotes)) {
    // The scan missed a definition (a label broken over quoted lines, say):
    // any piece might refer to it.
    return pieces.map(reread);
  }
  const falseLinks = new Set(candidates.links.filter((id) => !definedLinks.has(id)));
  const falseFootnotes = new Set(candidates.footnotes.filter((id) => !definedFootnotes.has(id)));
  if (falseLinks.size === 0 && falseFootnotes.size === 0) return pieces.map((piece) => piece.result);
  return pieces.map((piece) =>
    mayUseIdentifiers(piece.labels, falseLinks, falseFootnotes) ? reread(piece) : piece.result,
  );
}

/** A piece once read: its text and labels stay for a possible second parse; its tree is gone. */
interface ReadPiece<R> {
  source: SourceText;
  offset: number;
  labels: PieceLabels;
  result: R;
}

/**
 * Parses and reads the pieces between the cuts, dropping every cut that the
 * parse shows to be unsafe: one where the piece's last block runs on past its
 * last non-blank line, which happens only when that block was still open (an
 * unclosed fence, say) and would have swallowed the next piece too.
 */
function readValidPieces<R>(
  text: string,
  cuts: readonly number[],
  seeds: DefinitionSeeds,
  readPiece: (piece: ParsedPiece) => R,
  shapes: Map<string, PieceShape>,
  options: PieceReadOptions,
): ReadPiece<R>[] {
  const pieces: ReadPiece<R>[] = [];
  let start = 0;
  let cutIndex = 0;
  while (start < text.length || pieces.length === 0) {
    const end = cutIndex < cuts.length ? cuts[cutIndex] : text.length;
    const source = sourceTextOf(text.slice(start, end));
    const tree = parsePiece(source, start, seeds, options);
    // Definitions seeded from other pieces change what references resolve
    // to, never which blocks there are: the shape is what counting would find.
    const shape = pieceShapeOf(source.text, tree);
    shapes.set(source.text, shape);
    cutIndex++;
    if (end < text.length && !shape.closedAtEnd) continue;
    const labels = pieceLabels(tree, (node) => sourceSlice(source, node));
    pieces.push({ source, offset: start, labels, result: readPiece({ source, tree, offset: start }) });
    start = end;
    if (end >= text.length) break;
  }
  return pieces;
}

/**
 * The tree of one piece starting at `offset` in the whole text; `seeds` null
 * for a text read whole.
 */
export function parsePiece(source: SourceText, offset: number, seeds: DefinitionSeeds | null, options: PieceReadOptions): SyntaxNode {
  const end = offset + source.text.length;
  options.onPiece?.(offset, end);
  if (options.keepAsSource?.has(pieceKey(offset, end))) return keptSourceTree(source);
  return seeds === null ? parseMarkdownTree(source.text) : parseMarkdownPiece(source.text, seeds);
}

/** A tree whose one block is the piece's text from its first to its last non-blank line. */
function keptSourceTree(source: SourceText): SyntaxNode {
  const body = source.text.slice(source.base);
  const start = /^(?:[ \t]*(?:\r\n|\r|\n))*/.exec(body)![0].length;
  const end = body.trimEnd().length;
  if (end <= start) return { type: 'root', children: [] };
  const position = { start: { offset: start, column: 1 }, end: { offset: end } };
  return { type: 'root', children: [{ type: KEPT_SOURCE_TYPE, position }] };
}

function containsAll(list: readonly string[], required: ReadonlySet<string>): boolean {
  if (required.size === 0) return true;
  const available = new Set(list);
  for (const id of required) if (!available.has(id)) return false;
  return true;
}
