// Where the floating toolbars belong on screen: over selected text, and over
// the table that holds the cursor. Rectangles are in window coordinates.
import { NodeSelection, type EditorState } from '@tiptap/pm/state';
import { CellSelection } from '@tiptap/pm/tables';
import type { EditorView } from '@tiptap/pm/view';
import { tableAtSelection } from './tableEditing';

export interface ScreenRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * Text is selected (not a node, not cells) and it is more than white space.
 * The scan stops at the first visible character, so a huge selection costs
 * little on every transaction.
 */
export function hasSelectedText(state: EditorState): boolean {
  const { selection } = state;
  if (selection.empty || selection instanceof NodeSelection || selection instanceof CellSelection) return false;
  const { from, to } = selection;
  let found = false;
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (found) return false;
    if (node.isText && node.text!.slice(Math.max(from - pos, 0), to - pos).trim() !== '') found = true;
    return !found;
  });
  return found;
}

/** The smallest rectangle around the screen positions of the selection's two ends. */
export function selectionRect(view: EditorView): ScreenRect {
  const { from, to } = view.state.selection;
  const start = view.coordsAtPos(from);
  const end = view.coordsAtPos(to);
  return {
    left: Math.min(start.left, end.left),
    top: Math.min(start.top, end.top),
    right: Math.max(start.right, end.right),
    bottom: Math.max(start.bottom, end.bottom),
  };
}

/** The box of the table around the selection; without its element, a 120 px strip at its start. Null outside tables. */
export function tableRect(view: EditorView): ScreenRect | null {
  const found = tableAtSelection(view.state);
  if (!found) return null;
  const dom = view.nodeDOM(found.pos) as HTMLElement | null;
  const element = dom?.nodeType === 1 ? (dom.querySelector?.('table') ?? dom) : null;
  if (element) {
    const box = element.getBoundingClientRect();
    return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
  }
  const start = view.coordsAtPos(found.pos + 1);
  return { left: start.left, top: start.top, right: start.left + 120, bottom: start.bottom };
}
