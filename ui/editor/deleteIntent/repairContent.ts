// After an answer has removed or moved structures, every node must still hold
// what its type allows: a table without rows or a list without items goes,
// other emptied containers get an empty paragraph.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { deleteWithCollapse } from './deleteWithCollapse';

const MAX_ROUNDS = 16;
const REMOVED_WHEN_EMPTY = new Set(['table', 'bulletList', 'orderedList', 'taskList']);

function breaksContentRule(node: PMNode): boolean {
  return !node.type.validContent(node.content);
}

/** The first node breaking its content rule, the document itself first; -1 stands for the document. */
function firstBroken(doc: PMNode): { node: PMNode; pos: number } | null {
  if (breaksContentRule(doc)) return { node: doc, pos: -1 };
  let found: { node: PMNode; pos: number } | null = null;
  doc.descendants((node, pos) => {
    if (found) return false;
    if (breaksContentRule(node)) found = { node, pos };
    return !found;
  });
  return found;
}

/** Mends what the answer broke; answers whether the document now keeps every rule. */
export function repairContent(tr: Transaction): boolean {
  const paragraph = tr.doc.type.schema.nodes.paragraph;
  for (let round = 0; round < MAX_ROUNDS; round++) {
    const broken = firstBroken(tr.doc);
    if (!broken) return true;
    const { node, pos } = broken;
    if (pos < 0) tr.insert(0, paragraph.create());
    else if (node.childCount === 0 && REMOVED_WHEN_EMPTY.has(node.type.name)) deleteWithCollapse(tr, pos, pos + node.nodeSize);
    else tr.insert(pos + 1, paragraph.create());
  }
  return firstBroken(tr.doc) === null;
}
