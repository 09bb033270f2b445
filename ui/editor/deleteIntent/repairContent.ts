// After an answer has removed or moved structures, every node must still hold
// what its type allows: a table without rows or a list without items goes,
// other emptied containers get an empty paragraph. Only nodes the answer
// touched can have broken their rule, so only those are looked at.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { deleteWithCollapse } from './deleteWithCollapse';

const MAX_ROUNDS = 16;
const REMOVED_WHEN_EMPTY = new Set(['table', 'bulletList', 'orderedList', 'taskList']);

interface Broken {
  node: PMNode;
  /** -1 stands for the document itself. */
  pos: number;
}

function breaksContentRule(node: PMNode): boolean {
  return !node.type.validContent(node.content);
}

/** The ranges of the final document that the transaction's steps wrote. */
function changedRanges(tr: Transaction): { from: number; to: number }[] {
  const ranges: { from: number; to: number }[] = [];
  tr.steps.forEach((step, index) => {
    const later = tr.mapping.slice(index + 1);
    step.getMap().forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      ranges.push({ from: later.map(newStart, -1), to: later.map(newEnd, 1) });
    });
  });
  return ranges;
}

/** The first node breaking its content rule among the changed ranges and their ancestors, the document first. */
function firstBroken(tr: Transaction): Broken | null {
  const { doc } = tr;
  if (breaksContentRule(doc)) return { node: doc, pos: -1 };
  let found: Broken | null = null;
  const consider = (node: PMNode, pos: number) => {
    if ((!found || pos < found.pos) && breaksContentRule(node)) found = { node, pos };
  };
  for (const range of changedRanges(tr)) {
    const from = Math.max(0, Math.min(range.from, doc.content.size));
    const to = Math.max(from, Math.min(range.to, doc.content.size));
    for (const end of [from, to]) {
      const $end = doc.resolve(end);
      for (let depth = 1; depth <= $end.depth; depth++) consider($end.node(depth), $end.before(depth));
    }
    doc.nodesBetween(from, to, (node, pos) => void consider(node, pos));
  }
  return found;
}

/** Mends what the answer broke; answers whether the document now keeps every rule. */
export function repairContent(tr: Transaction): boolean {
  const paragraph = tr.doc.type.schema.nodes.paragraph;
  for (let round = 0; round < MAX_ROUNDS; round++) {
    const broken = firstBroken(tr);
    if (!broken) return true;
    const { node, pos } = broken;
    if (pos < 0) tr.insert(0, paragraph.create());
    else if (node.childCount === 0 && REMOVED_WHEN_EMPTY.has(node.type.name)) deleteWithCollapse(tr, pos, pos + node.nodeSize);
    else tr.insert(pos + 1, paragraph.create());
  }
  return firstBroken(tr) === null;
}
