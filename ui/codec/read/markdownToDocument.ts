import type { JsonDoc, JsonNode, ParseResult } from '../types';
import { WHOLE_DOCUMENT_MDAST_TYPE } from '../types';
import { blockHash } from './blockHash';
import { DEFAULT_PIECE_LENGTH, parseInPieces, type ParsedPiece } from './chunkedParse';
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
  const diagnostics: string[] = [];
  try {
    const pieceLength = options.pieceLength ?? DEFAULT_PIECE_LENGTH;
    const pieces = parseInPieces(text, pieceLength);
    const content: JsonNode[] = [];
    for (const piece of pieces) convertPiece(piece, content, diagnostics);
    if (content.length === 0) content.push({ type: 'paragraph' });
    return { doc: { type: 'doc', content }, diagnostics };
  } catch (error) {
    diagnostics.push(messages.wholeDocumentFailed + failureText(error));
    return wholeDocument(text, diagnostics);
  }
}

function convertPiece(piece: ParsedPiece, content: JsonNode[], diagnostics: string[]): void {
  const context: ConversionContext = { source: piece.source, diagnostics, containerDepth: 0 };
  for (const child of piece.tree.children ?? []) {
    const block = convertBlock(child, 0, true, context);
    if (!block) continue;
    const sourceHash = blockHash(block);
    block.attrs = { ...block.attrs, source: blockSourceSlice(piece.source, child), sourceHash };
    content.push(block);
  }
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
