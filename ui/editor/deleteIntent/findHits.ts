// Which guarded nodes a transaction would remove. Only the ranges its steps
// replace are looked at, so a change that removes nothing (typing) costs
// nothing but a glance at its step maps.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { ReplaceAroundStep, ReplaceStep, type Mapping, type Step } from '@tiptap/pm/transform';
import type { DeleteHit } from './deleteConflict';
import { CUT_SENSITIVE_TYPES, GUARDED_TYPES } from './guardedTypes';

/** A range a step replaces, in the document before that step, with that document. */
interface ReplacedRange {
  step: Step;
  doc: PMNode;
  start: number;
  end: number;
  /** Whether the step puts anything in the range's place. */
  inserts: boolean;
  /** Maps positions of `doc` back to the document the transaction started from. */
  back: Mapping;
}

function replacedRanges(tr: Transaction): ReplacedRange[] {
  const ranges: ReplacedRange[] = [];
  tr.steps.forEach((step, index) => {
    const doc = tr.docs[index];
    let back: Mapping | null = null;
    step.getMap().forEach((oldStart, oldEnd, newStart, newEnd) => {
      if (oldEnd <= oldStart) return;
      back ??= tr.mapping.slice(0, index).invert();
      ranges.push({ step, doc, start: oldStart, end: oldEnd, inserts: newEnd > newStart, back });
    });
  });
  return ranges;
}

/** Whether one of the steps replaces the whole of a non-empty document, as loading a file does. */
export function replacesWholeDocument(tr: Transaction): boolean {
  return tr.steps.some((step, index) => {
    const size = tr.docs[index].content.size;
    let whole = false;
    step.getMap().forEach((oldStart, oldEnd) => {
      if (size > 0 && oldStart === 0 && oldEnd >= size) whole = true;
    });
    return whole;
  });
}

// Rewriting a node's attributes replaces it by a node of its own type with the
// same content, or replaces only its edges around the kept content: the
// structure stays, nothing of it is deleted.
function rewritesInPlace(range: ReplacedRange, node: PMNode, from: number, to: number): boolean {
  const { step } = range;
  if (!(step instanceof ReplaceStep) || range.start !== from || range.end !== to) return false;
  const { slice } = step;
  const replacement = slice.content.firstChild;
  if (slice.openStart !== 0 || slice.openEnd !== 0 || slice.content.childCount !== 1 || !replacement) return false;
  return replacement.type === node.type && replacement.content.eq(node.content);
}

/** Steps that keep the content between their edges: wrapping, lifting, changing a block's type or attributes. */
function keepsContent(range: ReplacedRange): boolean {
  return range.step instanceof ReplaceAroundStep;
}

/** Hits of later steps are given in the document the transaction started from; lost ones are dropped. */
function mappedBack(range: ReplacedRange, hit: DeleteHit, original: PMNode): DeleteHit | null {
  if (range.back.maps.length === 0) return hit;
  const from = range.back.mapResult(hit.from, 1);
  const to = range.back.mapResult(hit.to, -1);
  if (from.deleted || to.deleted || to.pos <= from.pos || to.pos > original.content.size) return null;
  const node = original.nodeAt(from.pos);
  if (!node || node.type.name !== hit.nodeType || from.pos + node.nodeSize !== to.pos) return null;
  return { ...hit, from: from.pos, to: to.pos };
}

class HitList {
  readonly hits: DeleteHit[] = [];
  readonly #seen = new Set<string>();

  add(hit: DeleteHit | null): void {
    if (!hit) return;
    const key = `${hit.nodeType}:${hit.from}:${hit.to}`;
    if (this.#seen.has(key)) return;
    this.#seen.add(key);
    this.hits.push(hit);
  }
}

/**
 * Guarded nodes inside the replaced ranges: those wholly inside, or, when
 * there are none and the cursor was collapsed, those whose opening a range crosses.
 */
export function hitsInsideDeletions(tr: Transaction, selectionEmpty: boolean): DeleteHit[] {
  const contained = new HitList();
  const cut = new HitList();
  const original = tr.before;
  for (const range of replacedRanges(tr)) {
    const { start, end } = range;
    range.doc.nodesBetween(start, end, (node, from) => {
      const nodeType = node.type.name;
      if (!GUARDED_TYPES.has(nodeType)) return true;
      const to = from + node.nodeSize;
      const hit = { nodeType, from, to };
      if (start <= from && to <= end) {
        if (!rewritesInPlace(range, node, from, to)) contained.add(mappedBack(range, hit, original));
      } else if (!keepsContent(range) && CUT_SENSITIVE_TYPES.has(nodeType) && crossesOpening(start, end, from, to)) {
        cut.add(mappedBack(range, hit, original));
      }
      return true;
    });
  }
  if (contained.hits.length > 0) return contained.hits;
  return selectionEmpty ? cut.hits : [];
}

// Crossing a structure's opening dissolves it into what lies before (Delete at
// the end of the line above a code block pulls its code up into that line).
// Crossing only its closing joins what follows onto it and the structure stays,
// as Backspace at the start of the line after a code block moves into the code.
function crossesOpening(start: number, end: number, from: number, to: number): boolean {
  return start <= from && from < end && end < to;
}

/** Paragraphs holding nothing but white space: what deleting an empty line removes. */
function onlyBlankParagraphs(doc: PMNode, start: number, end: number): boolean {
  let blank = true;
  doc.slice(start, end).content.descendants((node) => {
    if (!blank) return false;
    if (node.isText) blank = /^\s*$/.test(node.text ?? '');
    else blank = node.type.name === 'paragraph';
    return blank;
  });
  return blank;
}

/**
 * Guarded nodes right beside a deleted empty line, with the side they lie on.
 * An empty line filled with something else (a pasted picture) is not deleted,
 * and a code block before the line is text the cursor moves into, as it moves
 * into a paragraph's.
 */
export function hitsBesideBlankDeletions(tr: Transaction): DeleteHit[] {
  const hits = new HitList();
  const original = tr.before;
  for (const range of replacedRanges(tr)) {
    const { doc, start, end } = range;
    if (range.inserts || keepsContent(range) || !onlyBlankParagraphs(doc, start, end)) continue;
    const before = doc.resolve(start).nodeBefore;
    if (before && GUARDED_TYPES.has(before.type.name) && !before.isTextblock) {
      const hit = { nodeType: before.type.name, from: start - before.nodeSize, to: start, direction: 'backspace' as const };
      hits.add(mappedBack(range, hit, original));
    }
    const after = doc.resolve(end).nodeAfter;
    if (after && GUARDED_TYPES.has(after.type.name)) {
      const hit = { nodeType: after.type.name, from: end, to: end + after.nodeSize, direction: 'delete' as const };
      hits.add(mappedBack(range, hit, original));
    }
  }
  return hits.hits;
}
