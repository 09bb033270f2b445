// The document's headings, for the outline. Only headings among the top-level
// blocks count (those inside undrawn containers included); a heading inside a
// quote or a list item is part of that block, not a section of the document.
//
// A 1 MB document has tens of thousands of blocks, so the list is not made
// again after every keystroke: each change rescans only the blocks its steps
// touched and moves the other headings' positions along.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { DEFERRED_BLOCKS } from '../deferredBlocks';
import { changedRanges } from '../codeBlocks';

/** What the outline shows of a heading. */
export interface HeadingEntry {
  /** 1 to 6. */
  readonly level: number;
  /** Its visible text: formulas and inline code as their source, pictures as their description. */
  readonly text: string;
}

/**
 * The headings of one document. `entries` is replaced only when a heading
 * comes, goes or changes its text or level, so a reader comparing it by
 * identity redraws nothing while the user types elsewhere.
 */
export interface HeadingList {
  readonly entries: readonly HeadingEntry[];
  /** The position before each heading node, ascending, one per entry. */
  readonly positions: readonly number[];
}

export const NO_HEADINGS: HeadingList = { entries: [], positions: [] };

const HEADING = 'heading';

/** The visible text of a heading's inline content. */
export function headingText(heading: PMNode): string {
  let text = '';
  heading.forEach((node) => {
    if (node.isText) text += node.text ?? '';
    else if (node.type.name === 'mathInline') text += String(node.attrs.latex ?? '');
    else if (node.type.name === 'imageInline') text += String(node.attrs.alt ?? '');
    else if (node.type.name === 'hardBreak') text += ' ';
    else text += node.textContent;
  });
  return text.replace(/\s+/g, ' ').trim();
}

function entryOf(heading: PMNode): HeadingEntry {
  return { level: Number(heading.attrs.level) || 1, text: headingText(heading) };
}

/** The headings among the top-level blocks in [from, to) of `doc`, each block whole. */
function scan(doc: PMNode, from: number, to: number, entries: HeadingEntry[], positions: number[]): void {
  if (from >= to) return;
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name === HEADING && pos >= from) {
      entries.push(entryOf(node));
      positions.push(pos);
    }
    // Only an undrawn container holds top-level blocks; nothing below a block is walked.
    return node.type.name === DEFERRED_BLOCKS;
  });
}

/** Every heading of `doc`: at a load, when there is nothing to follow. */
export function headingsOf(doc: PMNode): HeadingList {
  const entries: HeadingEntry[] = [];
  const positions: number[] = [];
  scan(doc, 0, doc.content.size, entries, positions);
  return { entries, positions };
}

/**
 * The stretch of whole top-level blocks around `pos`: the block holding it
 * (a container's child when it lies in an undrawn container), or `pos` alone
 * between blocks.
 */
function blockAround(doc: PMNode, pos: number): [number, number] {
  const $pos = doc.resolve(pos);
  if ($pos.depth === 0) return [pos, pos];
  const depth = $pos.node(1).type.name === DEFERRED_BLOCKS ? 2 : 1;
  if ($pos.depth < depth) return [pos, pos];
  return [$pos.before(depth), $pos.after(depth)];
}

/** The stretches of whole blocks of `tr.doc` that `tr` changed, sorted and merged. */
function touchedSpans(tr: Transaction): [number, number][] {
  const ranges = changedRanges(tr);
  // Marks and attributes change no step map; their steps name their stretch.
  tr.steps.forEach((step, index) => {
    let mapsSomething = false;
    step.getMap().forEach(() => (mapsSomething = true));
    if (mapsSomething) return;
    const fields = step as unknown as { from?: number; to?: number; pos?: number };
    const later = tr.mapping.slice(index);
    if (typeof fields.from === 'number' && typeof fields.to === 'number')
      ranges.push([later.map(fields.from, -1), later.map(fields.to, 1)]);
    else if (typeof fields.pos === 'number') ranges.push([later.map(fields.pos, -1), later.map(fields.pos + 1, 1)]);
  });
  const size = tr.doc.content.size;
  const spans = ranges.map(([from, to]): [number, number] => {
    const start = blockAround(tr.doc, Math.max(0, Math.min(size, from)))[0];
    const end = blockAround(tr.doc, Math.max(0, Math.min(size, Math.max(from, to))))[1];
    return [start, end];
  });
  spans.sort((a, b) => a[0] - b[0]);
  const merged: [number, number][] = [];
  for (const span of spans) {
    const last = merged[merged.length - 1];
    if (last && span[0] <= last[1]) last[1] = Math.max(last[1], span[1]);
    else merged.push([span[0], span[1]]);
  }
  return merged;
}

function sameEntries(a: readonly HeadingEntry[], b: readonly HeadingEntry[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry.level === b[index].level && entry.text === b[index].text);
}

/**
 * The headings of `tr.doc`, from `list`, the headings of the document `tr`
 * started from: the blocks the change touched are read again, every other
 * heading keeps its entry and moves with the mapping. The work grows with
 * the touched blocks and the number of headings, not with the document.
 */
export function updateHeadings(list: HeadingList, tr: Transaction): HeadingList {
  if (!tr.docChanged) return list;
  const spans = touchedSpans(tr);
  const entries: HeadingEntry[] = [];
  const positions: number[] = [];
  let changed = false;
  // A deleted heading maps to an end of the stretch its deletion replaced, inside a span.
  let next = 0;
  let at = list.positions.length > 0 ? tr.mapping.mapResult(list.positions[0], 1) : null;
  const advance = () => {
    next += 1;
    at = next < list.positions.length ? tr.mapping.mapResult(list.positions[next], 1) : null;
  };
  const keepBefore = (limit: number) => {
    while (at && at.pos < limit) {
      if (at.deleted) changed = true;
      else {
        entries.push(list.entries[next]);
        positions.push(at.pos);
      }
      advance();
    }
  };
  for (const [from, to] of spans) {
    keepBefore(from);
    // The old headings in this stretch make way for what is there now.
    const dropped: HeadingEntry[] = [];
    while (at && (at.pos < to || (at.deleted && at.pos === to))) {
      dropped.push(list.entries[next]);
      advance();
    }
    const start = entries.length;
    scan(tr.doc, from, to, entries, positions);
    if (!changed && !sameEntries(dropped, entries.slice(start))) changed = true;
  }
  keepBefore(Infinity);
  return { entries: changed ? entries : list.entries, positions };
}

/** The index of the heading whose section holds `pos` (the last heading before it), or -1 before the first. */
export function headingIndexAt(list: HeadingList, pos: number): number {
  const { positions } = list;
  let low = 0;
  let high = positions.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (positions[middle] < pos) low = middle + 1;
    else high = middle;
  }
  return low - 1;
}
