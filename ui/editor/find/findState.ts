// The search's state in the editor: the query, the matches of the whole
// document, the current one, and the decorations of the few near the
// viewport. Searching waits for a pause (see `findView.ts`); meanwhile an
// edit only maps the decorations and marks the matches stale, and whatever
// needs the matches themselves searches first (`freshMatches`).
import { PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { Node as PMNode } from '@tiptap/pm/model';
import { DEFERRED_BLOCKS, DRAWING_META } from '../deferredBlocks';
import { BlockMatchCache, documentMatches, type FindMatch } from './documentMatches';
import { findPattern, type FindOptions, type FindPattern } from './findPattern';

/** A stretch of the document whose matches are drawn. */
export interface DrawnWindow {
  from: number;
  to: number;
}

export interface FindState {
  /** Null while the find bar is closed. */
  options: FindOptions | null;
  pattern: FindPattern | null;
  matches: readonly FindMatch[];
  /** The index of the current match, or -1. */
  current: number;
  /** Where the current match started, mapped through edits since the last search. */
  currentFrom: number;
  /** Why the matches no longer fit the document: an edit, a drawing step, a new query; null when they fit. */
  stale: 'edit' | 'drawing' | 'query' | null;
  window: DrawnWindow | null;
  decorations: DecorationSet;
  cache: BlockMatchCache | null;
  /** Counts the matches chosen to be shown; the view brings the current match into sight each time it grows. */
  shown: number;
}

export type FindMeta =
  | { type: 'options'; options: FindOptions | null }
  | { type: 'results'; matches: readonly FindMatch[]; current: number; window?: DrawnWindow | null; show?: boolean }
  | { type: 'window'; window: DrawnWindow };

export const findKey = new PluginKey<FindState>('find');

/** At most this many matches are drawn at once, the nearest to the viewport's stretch. */
const MOST_DRAWN = 800;

export const CLOSED: FindState = {
  options: null,
  pattern: null,
  matches: [],
  current: -1,
  currentFrom: -1,
  stale: null,
  window: null,
  decorations: DecorationSet.empty,
  cache: null,
  shown: 0,
};

export function findState(state: EditorState): FindState {
  return findKey.getState(state) ?? CLOSED;
}

/** The matches of `doc` for `state`'s query: the kept ones when still valid, else found now (unchanged blocks from the cache). */
export function freshMatches(find: FindState, doc: PMNode): readonly FindMatch[] {
  if (!find.stale || !find.cache) return find.matches;
  return documentMatches(doc, find.cache);
}

/** The index of the first match at or after `pos` (the number of matches when none is). */
export function matchIndexFrom(matches: readonly FindMatch[], pos: number): number {
  let low = 0;
  let high = matches.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (matches[middle].from < pos) low = middle + 1;
    else high = middle;
  }
  return low;
}

function applyOptions(prev: FindState, options: FindOptions | null): FindState {
  if (!options) return CLOSED;
  const pattern = findPattern(options);
  if (!pattern.regex) return { ...CLOSED, options, pattern };
  const before = prev.pattern?.regex;
  const same = before && before.source === pattern.regex.source && before.flags === pattern.regex.flags && prev.pattern!.wholeWord === pattern.wholeWord;
  // A switch that changes only how replacements read keeps the matches.
  if (same && prev.cache) return { ...prev, options, pattern: { ...pattern, regex: prev.pattern!.regex } };
  return { ...prev, options, pattern, cache: new BlockMatchCache(pattern), stale: 'query' };
}

function withResults(prev: FindState, meta: Extract<FindMeta, { type: 'results' }>, tr: Transaction): FindState {
  const current = meta.current;
  const doc = tr.doc;
  const kept = prev.window && tr.docChanged ? { from: tr.mapping.map(prev.window.from, -1), to: tr.mapping.map(prev.window.to, 1) } : prev.window;
  const next: FindState = {
    ...prev,
    matches: meta.matches,
    current,
    currentFrom: current >= 0 ? meta.matches[current].from : -1,
    stale: null,
    window: meta.window === undefined ? kept : meta.window,
    shown: meta.show ? prev.shown + 1 : prev.shown,
  };
  return { ...next, decorations: drawnDecorations(next, doc) };
}

/** The state after `tr`. */
export function applyFind(tr: Transaction, prev: FindState, doc: PMNode): FindState {
  const meta = tr.getMeta(findKey) as FindMeta | undefined;
  if (meta?.type === 'options') return applyOptions(prev, meta.options);
  if (meta?.type === 'results') return withResults(prev, meta, tr);
  if (meta?.type === 'window') {
    const next = { ...prev, window: meta.window };
    return { ...next, decorations: drawnDecorations(next, doc) };
  }
  if (!tr.docChanged || !prev.options || !prev.cache) return prev;
  const drawingOnly = tr.getMeta(DRAWING_META) === true && prev.stale !== 'edit' && prev.stale !== 'query';
  return {
    ...prev,
    stale: prev.stale === 'query' ? 'query' : drawingOnly ? 'drawing' : 'edit',
    currentFrom: prev.currentFrom >= 0 ? tr.mapping.map(prev.currentFrom, 1) : -1,
    window: prev.window ? { from: tr.mapping.map(prev.window.from, -1), to: tr.mapping.map(prev.window.to, 1) } : null,
    decorations: prev.decorations.map(tr.mapping, tr.doc),
  };
}

/** The stretches of `doc` inside undrawn containers, where no decoration can show. */
function undrawnStretches(doc: PMNode): [number, number][] {
  const stretches: [number, number][] = [];
  doc.forEach((node, offset) => {
    if (node.type.name === DEFERRED_BLOCKS) stretches.push([offset, offset + node.nodeSize]);
  });
  return stretches;
}

/** The decorations of the matches within the drawn window (or the whole of a document without one), and of the current match. */
function drawnDecorations(find: FindState, doc: PMNode): DecorationSet {
  const { matches, window, current } = find;
  if (matches.length === 0) return DecorationSet.empty;
  let low = window ? matchIndexFrom(matches, window.from) : 0;
  let high = window ? matchIndexFrom(matches, window.to + 1) : matches.length;
  if (high - low > MOST_DRAWN) {
    const middle = current >= low && current < high ? current : (low + high) >> 1;
    low = Math.max(low, middle - MOST_DRAWN / 2);
    high = Math.min(high, low + MOST_DRAWN);
  }
  const undrawn = undrawnStretches(doc);
  const inside = (pos: number) => undrawn.some(([from, to]) => pos > from && pos < to);
  const decorations: Decoration[] = [];
  const add = (index: number) => {
    const match = matches[index];
    if (match.to > doc.content.size || inside(match.from)) return;
    const className = index === current ? 'qv-find-match qv-find-current' : 'qv-find-match';
    decorations.push(match.source ? Decoration.node(match.from, match.to, { class: `${className} qv-find-in-source` }) : Decoration.inline(match.from, match.to, { class: className }));
  };
  for (let index = low; index < high; index += 1) add(index);
  if (current >= 0 && (current < low || current >= high)) add(current);
  return DecorationSet.create(doc, decorations);
}
