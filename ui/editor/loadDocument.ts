// Turning Markdown into the editor's document. The framework answers content
// it cannot take with an empty document and a console warning; loading that
// would show an empty file and, once saved, replace the real one. A document
// the schema refuses is loaded as one read-only source block instead, which
// writes the file back exactly as it came.
import type { Schema, Node as PMNode } from '@tiptap/pm/model';
import { blockHash, markdownToDocument, WHOLE_DOCUMENT_MDAST_TYPE, type JsonNode } from '../codec';
import type { ReadPart } from '../codec/read/progressiveRead';
import { nodesOfPart, type ReadOrigins } from './readParts';

export const WHOLE_DOCUMENT_FAILED = 'Markdown 解析失败，已整篇降级为源码块：';
export const READ_TOO_LONG = '解析超时';

export interface LoadedDocument {
  doc: PMNode;
  diagnostics: string[];
}

function wholeDocumentBlock(schema: Schema, text: string): PMNode {
  const block: JsonNode = { type: 'rawBlock', attrs: { mdastType: WHOLE_DOCUMENT_MDAST_TYPE } };
  const attrs = { mdastType: WHOLE_DOCUMENT_MDAST_TYPE, source: text, sourceHash: blockHash(block) };
  return schema.node('doc', null, [schema.node('rawBlock', attrs)]);
}

/** Parses `text` and builds the editor document in `schema`; never throws. */
export function loadDocument(schema: Schema, text: string): LoadedDocument {
  const { doc, diagnostics } = markdownToDocument(text);
  return documentFromRead(schema, text, { blocks: doc.content, starts: [], diagnostics });
}

/**
 * Builds the editor document of `text` from its reading or the first part of
 * it (done elsewhere, such as in a worker), noting in `origins` where each
 * block was read from; with no reading (it took too long), the whole text is
 * one source block. Never throws.
 */
export function documentFromRead(
  schema: Schema,
  text: string,
  read: ReadPart | null,
  origins: ReadOrigins = new WeakMap(),
): LoadedDocument {
  if (read === null) return { doc: wholeDocumentBlock(schema, text), diagnostics: [WHOLE_DOCUMENT_FAILED + READ_TOO_LONG] };
  const { diagnostics } = read;
  try {
    const blocks = read.blocks.length > 0 ? nodesOfPart(schema, text, read, origins) : [schema.nodes.paragraph.create()];
    return { doc: schema.node('doc', null, blocks), diagnostics };
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    return { doc: wholeDocumentBlock(schema, text), diagnostics: [...diagnostics, WHOLE_DOCUMENT_FAILED + reason] };
  }
}
