/**
 * The block document: the editor's document in its framework's JSON form.
 *
 * The reader produces it, the writer consumes it, and the editor loads and
 * hands it out unchanged, so these shapes are the contract between all three.
 */

/** A mark on a text or inline node; `link` is the only one with attributes that reach Markdown. */
export interface JsonMark {
  type: string;
  attrs?: Record<string, unknown>;
}

/**
 * A node of the block document. Top-level blocks carry `attrs.source` (the exact
 * Markdown they were read from) and `attrs.sourceHash` (their `blockHash` when read).
 */
export interface JsonNode {
  type: string;
  attrs?: Record<string, unknown>;
  content?: JsonNode[];
  marks?: JsonMark[];
  /** Text nodes only. */
  text?: string;
}

/** The root of a block document: `{type: "doc", content: [...]}`. */
export interface JsonDoc extends JsonNode {
  type: 'doc';
  content: JsonNode[];
}

/** The outcome of reading Markdown; `diagnostics` holds one message per degradation, in order. */
export interface ParseResult {
  doc: JsonDoc;
  diagnostics: string[];
}

/** What the status bar shows; three non-negative integers. */
export interface DocumentStats {
  words: number;
  characters: number;
  blocks: number;
}

/** A table column's alignment as Markdown can express it. */
export type ColumnAlignment = 'left' | 'right' | 'center' | null;

/** The `mdastType` of the whole-document source block that stands for a file that could not be read. */
export const WHOLE_DOCUMENT_MDAST_TYPE = 'markdown';

/** What ties a top-level block to the text it was read from; without it the writer writes the block anew. */
export const STORED_SOURCE_ATTRIBUTES = ['source', 'sourceHash'] as const;
/** What lay around a top-level block in its file; without it the block is joined by the fixed blank line. */
export const PLACEMENT_ATTRIBUTES = ['sourceBefore', 'sourceAfter', 'sourceNext'] as const;

/** Node types that carry `source` and `sourceHash`; no other type ever does. */
export const SOURCE_TRACKED_TYPES: ReadonlySet<string> = new Set([
  'paragraph',
  'heading',
  'bulletList',
  'orderedList',
  'taskList',
  'listItem',
  'taskItem',
  'blockquote',
  'codeBlock',
  'horizontalRule',
  'table',
  'tableRow',
  'tableCell',
  'tableHeader',
  'image',
  'mathBlock',
  'mermaid',
  'rawBlock',
]);
