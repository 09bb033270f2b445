import type { JsonDoc, JsonNode, ParseResult } from '../types';
import { WHOLE_DOCUMENT_MDAST_TYPE } from '../types';
import { blockHash } from './blockHash';
import { DEFAULT_PIECE_LENGTH, readInPieces, type ParsedPiece, type PieceReadOptions } from './chunkedParse';
import type { ConversionContext, PendingReference } from './conversionContext';
import { convertBlock } from './convertBlock';
import { messages } from './diagnostics';
import { keepSeparators, type ReadBlock } from './separators';
import { blockSourceRange } from './sourceText';

/** Tuning for tests and benchmarks; the result never depends on it. */
export interface ReadOptions extends PieceReadOptions {
  /** Minimum length of a piece parsed on its own; Infinity parses the text whole. */
  pieceLength?: number;
}

/**
 * Reads Markdown into the block document. Never throws: syntax the editor cannot
 * hold becomes a source block or plain text with a diagnostic, and a text that
 * cannot be read at all becomes one whole-document source block.
 */
export function markdownToDocument(text: unknown, options: ReadOptions = {}): ParseResult {
  if (typeof text !== 'string') return wholeDocument('', [messages.notText]);
  let pieces: ConvertedPiece[];
  try {
    pieces = readInPieces(text, options.pieceLength ?? DEFAULT_PIECE_LENGTH, convertPiece, options);
  } catch (error) {
    return wholeDocument(text, [messages.wholeDocumentFailed + failureText(error)]);
  }
  const blocks: ReadBlock[] = [];
  const diagnostics: string[] = [];
  const definitions = new Map<string, string>();
  for (const piece of pieces) {
    diagnostics.push(...piece.diagnostics);
    if (piece.failure) {
      diagnostics.push(messages.wholeDocumentFailed + failureText(piece.failure.error));
      return wholeDocument(text, diagnostics);
    }
    for (const [identifier, address] of piece.definitions) if (!definitions.has(identifier)) definitions.set(identifier, address);
    for (const block of piece.blocks) blocks.push(block);
  }
  for (const piece of pieces) {
    for (const reference of piece.references) reference.resolve(definitions.get(reference.identifier) ?? '');
  }
  const content = blocks.map((block) => block.node);
  for (const block of blocks) {
    const source = text.slice(block.start, block.end);
    block.node.attrs = { ...block.node.attrs, source, sourceHash: blockHash(block.node) };
  }
  keepSeparators(text, blocks);
  if (content.length === 0) content.push({ type: 'paragraph' });
  return { doc: { type: 'doc', content }, diagnostics };
}

/**
 * The blocks, definitions, references and diagnostics of one piece. A failure
 * is kept, not thrown: the piece may yet be parsed again with other
 * definitions and read without one.
 */
export interface ConvertedPiece {
  blocks: ReadBlock[];
  diagnostics: string[];
  definitions: Map<string, string>;
  references: PendingReference[];
  failure?: { error: unknown };
}

export function convertPiece(piece: ParsedPiece): ConvertedPiece {
  const converted: ConvertedPiece = { blocks: [], diagnostics: [], definitions: new Map(), references: [] };
  const context: ConversionContext = {
    source: piece.source,
    diagnostics: converted.diagnostics,
    containerDepth: 0,
    definitions: converted.definitions,
    references: converted.references,
  };
  try {
    for (const child of piece.tree.children ?? []) {
      const block = convertBlock(child, 0, true, context);
      if (!block) continue;
      const range = blockSourceRange(piece.source, child) ?? [0, 0];
      converted.blocks.push({ node: block, start: piece.offset + range[0], end: piece.offset + range[1] });
    }
  } catch (error) {
    converted.failure = { error };
  }
  return converted;
}

/** The document of a text that could not be read: one source block holding all of it. */
function wholeDocument(source: string, diagnostics: string[]): ParseResult {
  const block: JsonNode = { type: 'rawBlock', attrs: { mdastType: WHOLE_DOCUMENT_MDAST_TYPE } };
  const sourceHash = blockHash(block);
  block.attrs = { mdastType: WHOLE_DOCUMENT_MDAST_TYPE, source, sourceHash };
  const doc: JsonDoc = { type: 'doc', content: [block] };
  return { doc, diagnostics };
}

export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
