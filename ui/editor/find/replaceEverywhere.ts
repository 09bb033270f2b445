// Replace all as one step. Thousands of small steps in one transaction cost
// every plugin that looks at each step (the history, the folding of far
// blocks, the code blocks' labels, the delete guard) time that grows with
// their number: seconds for 5,000 matches in a 1 MB document. So each block
// holding matches is rebuilt on its own, and the stretch of top-level nodes
// from the first changed one to the last is replaced at once by the same
// nodes, the unchanged ones the very same objects: the writer writes them from
// their stored source, byte for byte, and the change marks keep theirs.
import type { Node as PMNode } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Transform } from '@tiptap/pm/transform';
import { DEFERRED_BLOCKS } from '../deferredBlocks';
import { replaceChangedStretch } from '../changedStretch';
import { markInternal } from '../internalChange';
import { textRunAt, type FindMatch } from './documentMatches';
import { replacementFor, type FindPattern } from './findPattern';

/** A block holding matches, where it is, and its matches in order. */
interface ChangedBlock {
  pos: number;
  node: PMNode;
  matches: FindMatch[];
}

/** What `match` becomes: the replacement with the parts of the match it names. */
function replacementText(doc: PMNode, pattern: FindPattern, match: FindMatch, replacement: string): string {
  if (match.source) {
    const text = String(doc.nodeAt(match.from)?.attrs[match.source.attr] ?? '');
    return replacementFor(text, pattern, match.source.start, match.source.end, replacement);
  }
  const run = textRunAt(doc, match.from);
  return replacementFor(run.text, pattern, match.from - run.start, match.to - run.start, replacement);
}

/** `block` (at `pos` of `doc`) with its matches replaced, from the last one back so earlier positions hold. */
function rebuiltBlock(doc: PMNode, changed: ChangedBlock, pattern: FindPattern, replacement: string): PMNode {
  const { node, pos } = changed;
  let attrs: Record<string, unknown> | null = null;
  const inner = new Transform(node);
  for (let index = changed.matches.length - 1; index >= 0; index -= 1) {
    const match = changed.matches[index];
    const text = replacementText(doc, pattern, match, replacement);
    if (match.source) {
      const { attr, start, end } = match.source;
      // The block itself kept as source: its attribute, not a step inside it.
      if (match.from === pos) {
        attrs ??= { ...node.attrs };
        const value = String(attrs[attr] ?? '');
        attrs[attr] = value.slice(0, start) + text + value.slice(end);
        continue;
      }
      const at = match.from - pos - 1;
      const value = String(inner.doc.nodeAt(at)?.attrs[attr] ?? '');
      inner.setNodeAttribute(at, attr, value.slice(0, start) + text + value.slice(end));
      continue;
    }
    const from = match.from - pos - 1;
    const to = match.to - pos - 1;
    if (text === '') inner.delete(from, to);
    else inner.replaceWith(from, to, node.type.schema.text(text, inner.doc.nodeAt(from)?.marks));
  }
  return attrs ? node.type.create(attrs, inner.doc.content, node.marks) : inner.doc;
}

/** The blocks (top-level, or inside an undrawn container) holding `matches`, in order. */
function changedBlocks(doc: PMNode, matches: readonly FindMatch[]): ChangedBlock[] {
  const blocks: ChangedBlock[] = [];
  let next = 0;
  const visit = (node: PMNode, pos: number) => {
    const end = pos + node.nodeSize;
    if (next >= matches.length || matches[next].from >= end) return;
    const own: FindMatch[] = [];
    while (next < matches.length && matches[next].from < end) own.push(matches[next++]);
    blocks.push({ pos, node, matches: own });
  };
  doc.forEach((node, offset) => {
    if (node.type.name === DEFERRED_BLOCKS) node.forEach((block, inner) => visit(block, offset + 1 + inner));
    else visit(node, offset);
  });
  return blocks;
}

/**
 * The transaction that replaces every one of `matches` (in document order)
 * in one step; the selection stays where it was in the text.
 */
export function replaceEverywhere(state: EditorState, pattern: FindPattern, matches: readonly FindMatch[], replacement: string): Transaction {
  const { doc } = state;
  const rebuilt = new Map<PMNode, PMNode>();
  let shift = 0;
  const selectionFrom = state.selection.from;
  for (const changed of changedBlocks(doc, matches)) {
    const node = rebuiltBlock(doc, changed, pattern, replacement);
    rebuilt.set(changed.node, node);
    if (changed.pos + changed.node.nodeSize <= selectionFrom) shift += node.nodeSize - changed.node.nodeSize;
  }
  const tr = state.tr;
  const from = replaceChangedStretch(tr, doc, (node) => rebuilt.get(node) ?? node);
  if (from === null) return tr;
  const at = Math.max(0, Math.min(tr.doc.content.size, selectionFrom + (selectionFrom >= from ? shift : 0)));
  tr.setSelection(TextSelection.near(tr.doc.resolve(at)));
  // A text-only change: the delete guard has nothing to ask about it.
  return markInternal(tr);
}
