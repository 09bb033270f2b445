// Writing the whole document after every pause in typing must not cost the
// whole document. Editor nodes are immutable and an edit replaces only the
// nodes on its path, so a top-level node seen before writes the same piece as
// before: pieces are cached per node and only new nodes are turned into JSON,
// fingerprinted and written.
import type { Node as PMNode } from '@tiptap/pm/model';
import { MarkdownPieceCache } from '../codec/write/documentToMarkdown';
import { forEachBlock } from './deferredBlocks';
import { UNREAD_SOURCE, unreadAsSourceBlock } from './unreadSource';

const pieces = new MarkdownPieceCache<PMNode>();

// Blocks not yet drawn are written like the others: they are the same nodes.
// Text not yet read is written as it stands.
function topLevelBlocks(doc: PMNode): (readonly [PMNode, () => unknown])[] {
  const blocks: (readonly [PMNode, () => unknown])[] = [];
  forEachBlock(doc, (node) => blocks.push([node, () => blockJSON(node)] as const));
  return blocks;
}

/** A top-level block as the writer takes it. */
export function blockJSON(node: PMNode): unknown {
  return node.type.name === UNREAD_SOURCE ? unreadAsSourceBlock(node) : node.toJSON();
}

/**
 * The Markdown of an editor document: exactly what documentToMarkdown gives
 * for `doc.toJSON()` with every block drawn, reusing the pieces of nodes
 * already written.
 */
export function documentMarkdown(doc: PMNode): string {
  return pieces.write(topLevelBlocks(doc));
}

/** The document's top-level blocks that write anything, with the Markdown the writer gives each (no line endings at its end). */
export interface WrittenBlocks {
  nodes: PMNode[];
  texts: string[];
}

/**
 * Every top-level block, drawn or not, with its written Markdown; null while
 * part of the file is still unread, when the blocks are not yet the file's.
 */
export function writtenBlocks(doc: PMNode): WrittenBlocks | null {
  const blocks = topLevelBlocks(doc);
  if (blocks.some(([node]) => node.type.name === UNREAD_SOURCE)) return null;
  const written: WrittenBlocks = { nodes: [], texts: [] };
  // An empty paragraph (the one kept at the end of the document, say) writes nothing.
  pieces.pieces(blocks).forEach((piece, index) => {
    if (piece.text === '') return;
    written.nodes.push(blocks[index][0]);
    written.texts.push(piece.text);
  });
  return written;
}
