import { findCutPoints, lastContentLineEnd } from './cutPoints';
import { collectDefinitions, mayUseIdentifiers, scanDefinitionCandidates } from './definitionLabels';
import { parseMarkdownTree, type DefinitionSeeds } from './markdownProcessor';
import { sourceSlice, sourceTextOf, type SourceText } from './sourceText';
import { endOffset, type SyntaxNode } from './syntaxNode';

/** One piece of a document with its syntax tree; the tree's offsets index `source`. */
export interface ParsedPiece {
  source: SourceText;
  tree: SyntaxNode;
}

/**
 * Pieces of about this many UTF-16 code units parse fastest: the parser's cost
 * grows faster than its input, while each parse has a fixed start-up cost.
 */
export const DEFAULT_PIECE_LENGTH = 2 * 1024;

/**
 * Parses a text in pieces cut at top-level block boundaries. The pieces' trees,
 * read in order, hold exactly the top-level nodes the whole text would parse
 * into, each identical when read against its piece's text. May throw as the
 * parser may; the caller then treats the whole text as failed.
 */
export function parseInPieces(text: string, pieceLength = DEFAULT_PIECE_LENGTH): ParsedPiece[] {
  const cuts = findCutPoints(text, pieceLength);
  if (cuts.length === 0) return [{ source: sourceTextOf(text), tree: parseMarkdownTree(text) }];

  const candidates = scanDefinitionCandidates(text);
  const pieces = parseValidPieces(text, cuts, candidates);

  const defined = { links: new Set<string>(), footnotes: new Set<string>() };
  for (const piece of pieces) collectDefinitions(piece.parsed.tree, defined.links, defined.footnotes);
  const exact: DefinitionSeeds = { links: [...defined.links], footnotes: [...defined.footnotes] };

  if (!containsAll(candidates.links, defined.links) || !containsAll(candidates.footnotes, defined.footnotes)) {
    // The scan missed a definition (a label broken over quoted lines, say):
    // any piece might refer to it.
    return pieces.map((piece) => reparse(piece.parsed.source, exact));
  }
  const falseLinks = new Set(candidates.links.filter((id) => !defined.links.has(id)));
  const falseFootnotes = new Set(candidates.footnotes.filter((id) => !defined.footnotes.has(id)));
  if (falseLinks.size === 0 && falseFootnotes.size === 0) return pieces.map((piece) => piece.parsed);
  return pieces.map(({ parsed }) =>
    mayUseIdentifiers(parsed.tree, falseLinks, falseFootnotes, (node) => sourceSlice(parsed.source, node))
      ? reparse(parsed.source, exact)
      : parsed,
  );
}

interface PieceResult {
  parsed: ParsedPiece;
}

/**
 * Parses the pieces between the cuts, dropping every cut that the parse shows
 * to be unsafe: one where the piece's last block runs on past its last
 * non-blank line, which happens only when that block was still open (an
 * unclosed fence, say) and would have swallowed the next piece too.
 */
function parseValidPieces(text: string, cuts: readonly number[], seeds: DefinitionSeeds): PieceResult[] {
  const results: PieceResult[] = [];
  let start = 0;
  let cutIndex = 0;
  while (start < text.length || results.length === 0) {
    const end = cutIndex < cuts.length ? cuts[cutIndex] : text.length;
    const pieceText = text.slice(start, end);
    const source = sourceTextOf(pieceText);
    const tree = parseMarkdownTree(pieceText, seeds);
    if (end < text.length && !endsBeforeTrailingBlankLines(tree, source)) {
      cutIndex++;
      continue;
    }
    results.push({ parsed: { source, tree } });
    start = end;
    cutIndex++;
    if (end >= text.length) break;
  }
  return results;
}

function endsBeforeTrailingBlankLines(tree: SyntaxNode, source: SourceText): boolean {
  const children = tree.children ?? [];
  if (children.length === 0) return true;
  const end = endOffset(children[children.length - 1]);
  if (end === undefined) return false;
  return end + source.base <= lastContentLineEnd(source.text);
}


function reparse(source: SourceText, seeds: DefinitionSeeds): ParsedPiece {
  return { source, tree: parseMarkdownTree(source.text, seeds) };
}

function containsAll(list: readonly string[], required: ReadonlySet<string>): boolean {
  if (required.size === 0) return true;
  const available = new Set(list);
  for (const id of required) if (!available.has(id)) return false;
  return true;
}
