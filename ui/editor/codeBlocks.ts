// Finding the code blocks the editor draws. Blocks inside an undrawn
// container or not read yet are skipped: nothing of them is on screen, and
// walking them would cost time in proportion to the whole document.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { DEFERRED_BLOCKS } from './deferredBlocks';

const CODE_BLOCK = 'codeBlock';

export interface CodeBlockAt {
  node: PMNode;
  /** The position before the block. */
  pos: number;
}

/** The drawn code blocks touching [from, to) (clamped to the document), in document order. */
export function drawnCodeBlocks(doc: PMNode, from = 0, to = doc.content.size): CodeBlockAt[] {
  const blocks: CodeBlockAt[] = [];
  const size = doc.content.size;
  doc.nodesBetween(Math.max(0, Math.min(from, size)), Math.max(0, Math.min(to, size)), (node, pos) => {
    if (node.type.name === CODE_BLOCK) blocks.push({ node, pos });
    return node.type.name !== DEFERRED_BLOCKS && node.isBlock && !node.isTextblock && !node.isAtom;
  });
  return blocks;
}

/** The ranges of the transaction's document that its steps replaced, in final positions. */
export function changedRanges(tr: Transaction): [number, number][] {
  const ranges: [number, number][] = [];
  const maps = tr.mapping.maps;
  maps.forEach((map, index) => {
    const later = tr.mapping.slice(index + 1);
    map.forEach((_oldFrom, _oldTo, newFrom, newTo) => ranges.push([later.map(newFrom, -1), later.map(newTo, 1)]));
  });
  return ranges;
}
