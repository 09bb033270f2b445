// Writing the whole document after every pause in typing must not cost the
// whole document. Editor nodes are immutable and an edit replaces only the
// nodes on its path, so a top-level node seen before writes the same piece as
// before: pieces are cached per node and only new nodes are turned into JSON,
// fingerprinted and written.
import type { Node as PMNode } from '@tiptap/pm/model';
import { MarkdownPieceCache } from '../codec/write/documentToMarkdown';

const pieces = new MarkdownPieceCache<PMNode>();

function* topLevelBlocks(doc: PMNode): Generator<readonly [PMNode, () => unknown]> {
  for (let index = 0; index < doc.childCount; index += 1) {
    const node = doc.child(index);
    yield [node, () => node.toJSON()] as const;
  }
}

/**
 * The Markdown of an editor document: exactly what documentToMarkdown gives
 * for `doc.toJSON()`, reusing the pieces of nodes already written.
 */
export function documentMarkdown(doc: PMNode): string {
  return pieces.write(topLevelBlocks(doc));
}
