// Writing the whole document after every pause in typing must not cost the
// whole document. Editor nodes are immutable and an edit replaces only the
// nodes on its path, so a top-level node seen before writes the same piece as
// before: pieces are cached per node and only new nodes are turned into JSON,
// fingerprinted and written.
import type { Node as PMNode } from '@tiptap/pm/model';
import { MarkdownPieceCache } from '../codec/write/documentToMarkdown';
import { forEachBlock } from './deferredBlocks';

const pieces = new MarkdownPieceCache<PMNode>();

// Blocks not yet drawn are written like the others: they are the same nodes.
function topLevelBlocks(doc: PMNode): (readonly [PMNode, () => unknown])[] {
  const blocks: (readonly [PMNode, () => unknown])[] = [];
  forEachBlock(doc, (node) => blocks.push([node, () => node.toJSON()] as const));
  return blocks;
}

/**
 * The Markdown of an editor document: exactly what documentToMarkdown gives
 * for `doc.toJSON()` with every block drawn, reusing the pieces of nodes
 * already written.
 */
export function documentMarkdown(doc: PMNode): string {
  return pieces.write(topLevelBlocks(doc));
}
