/**
 * Markdown in and out of the block document. Runs in the page and under Node alike.
 */
export { markdownToDocument } from './read/markdownToDocument';
export { documentStats } from './read/documentStats';
export { blockHash, canonicalBlock } from './read/blockHash';
export { fnv1a64Hex } from './read/fnv1a64';
export { stableStringify } from './read/stableStringify';
export { tableAlignments } from './read/tableAlignments';
export {
  documentToMarkdown,
  blockToMarkdown,
  joinMarkdownPieces,
  writeBlockPiece,
  MarkdownPieceCache,
} from './write/documentToMarkdown';
export type { MarkdownPiece } from './write/documentToMarkdown';
export type {
  ColumnAlignment,
  DocumentStats,
  JsonDoc,
  JsonMark,
  JsonNode,
  ParseResult,
} from './types';
export { SOURCE_TRACKED_TYPES, WHOLE_DOCUMENT_MDAST_TYPE } from './types';
