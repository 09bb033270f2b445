// What the find bar does to the editor: set the query, move between the
// matches (drawing an undrawn one first), replace one or all. Every command
// that needs the matches searches first when an edit made them stale, so it
// never acts on positions of an older document.
import { closeHistory } from '@tiptap/pm/history';
import { NodeSelection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { DEFERRED_BLOCKS, drawDeferredAt } from '../deferredBlocks';
import { scrollParent } from '../viewAnchor';
import type { EditorCommand } from '../editorCommand';
import { documentMatches, textRunAt, type FindMatch } from './documentMatches';
import { replacementFor, type FindOptions, type FindPattern } from './findPattern';
import { replaceEverywhere } from './replaceEverywhere';
import { findKey, findState, freshMatches, matchIndexFrom, type DrawnWindow, type FindMeta, type FindState } from './findState';

export interface FindStatus {
  open: boolean;
  /** Matches in the whole document. */
  count: number;
  /** The index of the current match, or -1. */
  current: number;
  /** The engine's message for a bad regular expression. */
  error: string | null;
  /** A new query waits for its search. */
  searching: boolean;
}

export function findStatus(state: EditorState): FindStatus {
  const find = findState(state);
  return {
    open: find.options !== null,
    count: find.matches.length,
    // Until the next search, the current match keeps its number.
    current: find.current,
    error: find.pattern?.error ?? null,
    searching: find.stale === 'query',
  };
}

function withMeta(tr: Transaction, meta: FindMeta): Transaction {
  return tr.setMeta(findKey, meta).setMeta('addToHistory', false);
}

/** Sets the query and its switches (searched after a pause), or with null closes the search and clears its marks. */
export function setFindOptions(state: EditorState, options: FindOptions | null): Transaction {
  return withMeta(state.tr, { type: 'options', options });
}

/** The document's stretch in view, or null where there is no layout to tell. */
export function visibleRange(view: EditorView): DrawnWindow | null {
  const { scroller } = scrollerOf(view);
  const port = scroller ? scroller.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
  const page = view.dom.getBoundingClientRect();
  const top = Math.max(port.top, page.top) + 2;
  const bottom = Math.min(port.bottom, page.bottom) - 2;
  if (!(bottom > top) || page.width <= 0) return null;
  const left = page.left + page.width / 2;
  const first = view.posAtCoords({ left, top });
  const last = view.posAtCoords({ left, top: bottom });
  if (!first || !last) return null;
  return { from: Math.min(first.pos, last.pos), to: Math.max(first.pos, last.pos) };
}

const scrollers = new WeakMap<EditorView, { scroller: HTMLElement | null }>();

// Looked up once per view: the visible stretch is asked for on every scrolled frame.
function scrollerOf(view: EditorView): { scroller: HTMLElement | null } {
  let found = scrollers.get(view);
  if (!found) {
    found = { scroller: scrollParent(view.dom) };
    scrollers.set(view, found);
  }
  return found;
}

/** The stretch whose matches are drawn around a visible one: a few screens more on each side. */
export function drawnWindowAround(visible: DrawnWindow): DrawnWindow {
  const pad = Math.max(3000, 2 * (visible.to - visible.from));
  return { from: visible.from - pad, to: visible.to + pad };
}

/**
 * The transaction that puts the search's results in place, or null when
 * they are current. After a new query the first match from the cursor on
 * becomes current and is shown.
 */
export function searchNow(state: EditorState, visible: DrawnWindow | null): Transaction | null {
  const find = findState(state);
  if (!find.options || !find.stale || !find.cache) return null;
  const matches = documentMatches(state.doc, find.cache);
  const window = visible ? drawnWindowAround(visible) : null;
  if (find.stale === 'query' && matches.length > 0) {
    return selectMatch(state, find, matches, wrap(matchIndexFrom(matches, state.selection.from), matches.length), window);
  }
  // Drawing moves blocks, not text: the current match keeps its number.
  const current =
    find.stale === 'drawing' ? (find.current < matches.length ? find.current : -1) : find.currentFrom >= 0 ? indexStartingAt(matches, find.currentFrom) : -1;
  return withMeta(state.tr, { type: 'results', matches, current, window });
}

function indexStartingAt(matches: readonly FindMatch[], pos: number): number {
  const index = matchIndexFrom(matches, pos);
  return index < matches.length && matches[index].from === pos ? index : -1;
}

function wrap(index: number, count: number): number {
  return ((index % count) + count) % count;
}

/** The undrawn container holding `pos`, and where in it `pos` lies (0 its start, 1 its end). */
function undrawnAt(state: EditorState, pos: number): { pos: number; fraction: number } | null {
  const $pos = state.doc.resolve(pos);
  if ($pos.depth < 1 || $pos.node(1).type.name !== DEFERRED_BLOCKS) return null;
  const container = $pos.node(1);
  return { pos: $pos.before(1), fraction: ($pos.index(1) + 0.5) / container.childCount };
}

/** Selects match `index` and scrolls it into view; a match not drawn yet is drawn first, in the same transaction. */
function selectMatch(state: EditorState, find: FindState, matches: readonly FindMatch[], index: number, window?: DrawnWindow | null): Transaction {
  let tr = state.tr;
  let list = matches;
  const undrawn = undrawnAt(state, matches[index].from);
  const drawn = undrawn && drawDeferredAt(state, undrawn.pos, undrawn.fraction);
  if (drawn && find.cache) {
    tr = drawn;
    // Drawing moves blocks, not text: the same match keeps its index.
    list = documentMatches(tr.doc, find.cache);
  }
  const match = list[index];
  const selection = match.source ? NodeSelection.create(tr.doc, match.from) : TextSelection.create(tr.doc, match.from, match.to);
  tr.setSelection(selection).scrollIntoView();
  // A window found before a drawing step is kept as it was: the viewport's next move redraws it.
  return withMeta(tr, { type: 'results', matches: list, current: index, show: true, ...(window && !drawn ? { window } : {}) });
}

function moveBy(step: 1 | -1): EditorCommand {
  return (state, dispatch) => {
    const find = findState(state);
    if (!find.options || !find.cache) return false;
    const matches = freshMatches(find, state.doc);
    if (matches.length === 0) return false;
    if (!dispatch) return true;
    const current = find.stale ? (find.currentFrom >= 0 ? indexStartingAt(matches, find.currentFrom) : -1) : find.current;
    let index: number;
    if (current >= 0) index = current + step;
    else {
      const { from, empty } = state.selection;
      index = step === 1 ? matchIndexFrom(matches, empty ? from : from + 1) : matchIndexFrom(matches, from) - 1;
    }
    dispatch(selectMatch(state, find, matches, wrap(index, matches.length)));
    return true;
  };
}

/** Selects the next match (after the last one, the first). */
export const findNext: EditorCommand = moveBy(1);
/** Selects the previous match (before the first one, the last). */
export const findPrevious: EditorCommand = moveBy(-1);

/** Whether the selection is exactly `match`. */
function isSelected(state: EditorState, match: FindMatch): boolean {
  const { selection } = state;
  if (match.source) return selection instanceof NodeSelection && selection.from === match.from;
  return selection.from === match.from && selection.to === match.to;
}

/** Puts `replacement` (with the parts of the match it names) in place of `match`; answers the text put there. */
function replaceMatch(tr: Transaction, state: EditorState, pattern: FindPattern, match: FindMatch, replacement: string): string {
  if (match.source) {
    const { attr, start, end } = match.source;
    const original = String(state.doc.nodeAt(match.from)?.attrs[attr] ?? '');
    const value = String(tr.doc.nodeAt(match.from)?.attrs[attr] ?? '');
    const text = replacementFor(original, pattern, start, end, replacement);
    tr.setNodeAttribute(match.from, attr, value.slice(0, start) + text + value.slice(end));
    return text;
  }
  const run = textRunAt(state.doc, match.from);
  const text = replacementFor(run.text, pattern, match.from - run.start, match.to - run.start, replacement);
  if (text === '') tr.delete(match.from, match.to);
  else tr.replaceWith(match.from, match.to, state.schema.text(text, state.doc.nodeAt(match.from)?.marks));
  return text;
}

/** The index of the first match after `pos` (and, in a node's source text, after `start` in it), wrapping around. */
function indexAfter(matches: readonly FindMatch[], pos: number, start: number): number {
  const index = matches.findIndex((match) => match.from > pos || (match.from === pos && (match.source?.start ?? 0) >= start));
  return index < 0 ? 0 : index;
}

function canEdit(view: EditorView | undefined): boolean {
  return view?.editable !== false;
}

/** The search and its matches when there is something a replacement may change; null otherwise. */
function replaceableMatches(state: EditorState, view: EditorView | undefined) {
  const find = findState(state);
  if (!find.options || !find.pattern?.regex || !find.cache || !canEdit(view)) return null;
  const matches = freshMatches(find, state.doc);
  return matches.length === 0 ? null : { find, pattern: find.pattern, cache: find.cache, matches };
}

/**
 * Replaces the current match when it is selected, then selects the next one;
 * without a selected match it only selects the next one, so the user sees
 * what a second press will replace.
 */
export function replaceCurrent(replacement: string): EditorCommand {
  return (state, dispatch, view) => {
    const replacing = replaceableMatches(state, view);
    if (!replacing) return false;
    if (!dispatch) return true;
    const { find, pattern, cache, matches } = replacing;
    const index = find.stale ? (find.currentFrom >= 0 ? indexStartingAt(matches, find.currentFrom) : -1) : find.current;
    if (index < 0 || !isSelected(state, matches[index])) return findNext(state, dispatch, view);
    const tr = state.tr;
    const match = matches[index];
    const text = replaceMatch(tr, state, pattern, match, replacement);
    tr.setMeta('preventAutolink', true);
    const list = documentMatches(tr.doc, cache);
    dispatch(withMeta(tr, { type: 'results', matches: list, current: -1 }).setMeta('addToHistory', true));
    // The next match starts after the replacement, so a replacement holding the query is not found again.
    const next = match.source ? indexAfter(list, match.from, match.source.start + text.length) : indexAfter(list, tr.mapping.map(match.to), 0);
    if (view && list.length > 0) dispatch(selectMatch(view.state, findState(view.state), list, next));
    return true;
  };
}

/** Replaces every match of the document, undrawn blocks included, in one undo step; answers how many through `replaced`. */
export function replaceAll(replacement: string, replaced?: (count: number) => void): EditorCommand {
  return (state, dispatch, view) => {
    const replacing = replaceableMatches(state, view);
    if (!replacing) return false;
    if (!dispatch) return true;
    const { pattern, cache, matches } = replacing;
    const tr = closeHistory(replaceEverywhere(state, pattern, matches, replacement));
    tr.setMeta('preventAutolink', true);
    dispatch(withMeta(tr, { type: 'results', matches: documentMatches(tr.doc, cache), current: -1 }).setMeta('addToHistory', true));
    replaced?.(matches.length);
    return true;
  };
}
