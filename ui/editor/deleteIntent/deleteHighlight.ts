// While the dialog asks, the structure in question is drawn as the target and
// the edge the edge answers would remove as the edge.
import type { Node as PMNode } from '@tiptap/pm/model';
import { PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import type { DeleteConflict, HighlightRange } from './deleteConflict';

export const deleteIntentKey = new PluginKey<DecorationSet>('deleteIntent');

export const TARGET_CLASS = 'qv-delete-target';
export const EDGE_CLASS = 'qv-delete-edge';

function singleNodeAt(doc: PMNode, range: HighlightRange): PMNode | null {
  const node = doc.nodeAt(range.from);
  return node && range.from + node.nodeSize === range.to ? node : null;
}

function usable(doc: PMNode, range: HighlightRange): boolean {
  return range.from >= 0 && range.to > range.from && range.to <= doc.content.size;
}

export function highlightDecorations(doc: PMNode, conflict: DeleteConflict | null): DecorationSet {
  if (!conflict) return DecorationSet.empty;
  const decorations: Decoration[] = [];
  // When one change takes several structures, every one of them is what goes.
  const allTargets = conflict.scene === 'several-structures';
  conflict.highlight.forEach((range, index) => {
    if (!usable(doc, range)) return;
    const node = singleNodeAt(doc, range);
    if (index === 0 || (allTargets && node)) {
      const nodeType = allTargets ? node?.type.name : conflict.ranges[0]?.nodeType;
      const attrs = { class: TARGET_CLASS, 'data-delete-target': nodeType ?? '' };
      decorations.push(node ? Decoration.node(range.from, range.to, attrs) : Decoration.inline(range.from, range.to, { class: TARGET_CLASS }));
    } else if (node) {
      decorations.push(Decoration.node(range.from, range.to, { class: EDGE_CLASS }));
    } else if (doc.resolve(range.from).sameParent(doc.resolve(range.to))) {
      decorations.push(Decoration.inline(range.from, range.to, { class: EDGE_CLASS }));
    }
  });
  return DecorationSet.create(doc, decorations);
}

/** The plugin state: set by a highlight transaction, carried along through every other one. */
export function nextHighlight(tr: Transaction, previous: DecorationSet): DecorationSet {
  const shown = tr.getMeta(deleteIntentKey) as { conflict: DeleteConflict | null } | undefined;
  if (shown) return highlightDecorations(tr.doc, shown.conflict);
  return tr.docChanged ? previous.map(tr.mapping, tr.doc) : previous;
}

/** Draws the highlight of `conflict` in the editor, or removes it (null). */
export function showDeleteHighlight(view: EditorView, conflict: DeleteConflict | null): void {
  if (view.isDestroyed) return;
  const current = deleteIntentKey.getState(view.state);
  if (!conflict && (!current || current === DecorationSet.empty)) return;
  view.dispatch(view.state.tr.setMeta(deleteIntentKey, { conflict }).setMeta('addToHistory', false));
}

export function highlightOf(state: EditorState): DecorationSet {
  return deleteIntentKey.getState(state) ?? DecorationSet.empty;
}
