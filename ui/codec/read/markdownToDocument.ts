import type { JsonDoc, JsonNode, ParseResult } from '../types';
import { WHOLE_DOCUMENT_MDAST_TYPE } from '../types';
import { blockHash } from './blockHash';
import { DEFAULT_PIECE_LENGTH, readInPieces, type ParsedPiece } from './chunkedParse';
import type { ConversionContext } from './conversionContext';
import { convertBlock } from './convertBlock';
import { messages } from './diagnostics';
import { blockSourceSlice } from './sourceText';

/** Tuning for tests and benchmarks; the result never depends on it. */
export interface ReadOptions {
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
    pieces = readInPieces(text, options.pieceLength ?? DEFAULT_PIECE_LENGTH, convertPiece);
  } catch (error) {
    return wholeDocument(text, [messages.wholeDocumentFailed + failureText(error)]);
  }
  const content: JsonNode[] = [];
  const diagnostics: string[] = [];
  for (const piece of pieces) {
    diagnostics.push(...piece.diagnostics);
    if (piece.failure) {
      diagnostics.push(messages.wholeDocumentFailed + failureText(piece.failure.error));
      return wholeDocument(text, diagnostics);
    }
    for (const block of piece.blocks) content.push(block);
  }
  if (content.length === 0) content.push({ type: 'paragraph' });
  return { doc: { type: 'doc', content }, diagnostics };
}

/**
 * The blocks and diagnostics of one piece. A failure is kept, not thrown: the
 * piece may yet be parsed again with other definitions and read without one.
 */
interface ConvertedPiece {
  blocks: JsonNode[];
  diagnostics: string[];
  failure?: { error: unknown };
}

function convertPiece(piece: ParsedPiece): ConvertedPiece {
  const converted: ConvertedPiece = { blocks: [], diagnostics: [] };
  const context: ConversionContext = { source: piece.source, diagnostics: converted.diagnostics, containerDepth: 0 };
  try {
    for (const child of piece.tree.children ?? []) {
      const block = convertBlock(child, 0, true, context);
      if (!block) continue;
      const sourceHash = blockHash(block);
      block.attrs = { ...block.attrs, source: blockSourceSlice(piece.source, child), sourceHash };
      converted.blocks.push(block);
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

function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
