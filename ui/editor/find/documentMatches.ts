// The matches of a query in the document as the user reads it.
//
// What is searched:
// - the text of every text block (paragraphs, headings, code blocks, the
//   cells of tables, the items of lists), blocks not drawn yet included; a
//   match never runs across an inline node (a picture, a formula, a line
//   break), so replacing it can never remove one;
// - the source text of the nodes that keep their text in an attribute:
//   blocks kept as source (front matter, raw HTML, syntax the editor cannot
//   show), formulas, diagrams and inline HTML. A match there stands for the
//   node; replacing it rewrites that attribute.
// Not searched: the text of a large file not read yet (it becomes blocks,
// and so searchable, within moments), addresses and alternative texts of
// pictures and links, footnote labels.
import type { Node as PMNode } from '@tiptap/pm/model';
import { DEFERRED_BLOCKS } from '../deferredBlocks';
import { matchesIn, type FindPattern } from './findPattern';

/** The attribute that holds the text of each node searched by its source. */
export const SOURCE_TEXT_ATTRIBUTES: Readonly<Record<string, string>> = {
  rawBlock: 'source',
  mathBlock: 'latex',
  mathInline: 'latex',
  mermaid: 'code',
  htmlInline: 'html',
};

/** A match in text: [from, to) of the document. In a node's source text: the node's range, and where in `attr` it lies. */
export interface FindMatch {
  from: number;
  to: number;
  source?: { attr: string; start: number; end: number };
}

/**
 * The matches of one block, positions relative to the block's own position.
 * Blocks are immutable, so a block unchanged since the last search is not
 * searched again: typing in one block re-searches that block only.
 */
export class BlockMatchCache {
  readonly #blocks = new WeakMap<PMNode, FindMatch[]>();
  constructor(readonly pattern: FindPattern) {}

  matchesOf(block: PMNode): FindMatch[] {
    let found = this.#blocks.get(block);
    if (!found) {
      found = matchesInBlock(block, this.pattern);
      this.#blocks.set(block, found);
    }
    return found;
  }
}

/** Every match of the document in order, blocks inside undrawn containers included. */
export function documentMatches(doc: PMNode, cache: BlockMatchCache): FindMatch[] {
  const all: FindMatch[] = [];
  const add = (block: PMNode, pos: number) => {
    const found = cache.matchesOf(block);
    for (const match of found) {
      all.push({ from: pos + match.from, to: pos + match.to, ...(match.source ? { source: match.source } : {}) });
    }
  };
  doc.forEach((node, offset) => {
    if (node.type.name === DEFERRED_BLOCKS) node.forEach((block, inner) => add(block, offset + 1 + inner));
    else add(node, offset);
  });
  return all;
}

function matchesInBlock(block: PMNode, pattern: FindPattern): FindMatch[] {
  const found: FindMatch[] = [];
  const visit = (node: PMNode, pos: number): boolean => {
    const attr = SOURCE_TEXT_ATTRIBUTES[node.type.name];
    if (attr) {
      sourceMatches(node, pos, attr, pattern, found);
      return false;
    }
    if (node.isTextblock) {
      textMatches(node, pos, pattern, found);
      return false;
    }
    return true;
  };
  if (visit(block, 0)) block.descendants((node, pos) => visit(node, pos + 1));
  return found;
}

function sourceMatches(node: PMNode, pos: number, attr: string, pattern: FindPattern, found: FindMatch[]): void {
  const text = node.attrs[attr];
  if (typeof text !== 'string') return;
  const ranges = matchesIn(text, pattern);
  for (let i = 0; i < ranges.length; i += 2) {
    found.push({ from: pos, to: pos + node.nodeSize, source: { attr, start: ranges[i], end: ranges[i + 1] } });
  }
}

/** Runs of text between inline nodes, each searched on its own. */
function textMatches(block: PMNode, pos: number, pattern: FindPattern, found: FindMatch[]): void {
  let run = '';
  let runStart = pos + 1;
  const flush = () => {
    const ranges = matchesIn(run, pattern);
    for (let i = 0; i < ranges.length; i += 2) found.push({ from: runStart + ranges[i], to: runStart + ranges[i + 1] });
  };
  block.forEach((child, offset) => {
    if (child.isText) {
      if (run === '') runStart = pos + 1 + offset;
      run += child.text;
      return;
    }
    flush();
    run = '';
    const attr = SOURCE_TEXT_ATTRIBUTES[child.type.name];
    if (attr) sourceMatches(child, pos + 1 + offset, attr, pattern, found);
  });
  flush();
}

/** The text run of a text block that holds `pos`, and where the run starts. */
export function textRunAt(doc: PMNode, pos: number): { text: string; start: number } {
  const $pos = doc.resolve(pos);
  const block = $pos.parent;
  const blockStart = $pos.start();
  let text = '';
  let start = blockStart;
  let done = false;
  block.forEach((child, offset) => {
    if (done) return;
    const childStart = blockStart + offset;
    if (!child.isText) {
      if (childStart >= pos) done = true;
      else {
        text = '';
        start = childStart + child.nodeSize;
      }
      return;
    }
    if (text === '') start = childStart;
    text += child.text;
  });
  return { text, start };
}
