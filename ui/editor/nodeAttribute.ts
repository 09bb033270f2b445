import type { NodeType } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';

/** What a node view is given to find its node. */
export interface NodeViewPlace {
  view: EditorView;
  getPos(): number | undefined;
}

/**
 * Sets one attribute of the view's node, at its current position, as one
 * undoable step. An attribute step, not a replacement: the node stays the
 * same node to everything that watches for removed structures. Does nothing
 * (answers false) when the node has left the document or its place holds a
 * node of another type.
 */
export function setViewNodeAttribute(place: NodeViewPlace, type: NodeType, name: string, value: unknown): boolean {
  const pos = place.getPos();
  if (typeof pos !== 'number') return false;
  const { view } = place;
  if (view.state.doc.nodeAt(pos)?.type !== type) return false;
  view.dispatch(view.state.tr.setNodeAttribute(pos, name, value));
  return true;
}
