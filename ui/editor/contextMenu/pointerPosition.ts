// Where in the document a right-click landed, and which atom block or
// formula it landed on.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';
import type { MenuPointer } from './contextMenuItem';

export interface PointerPosition {
  /** The position nearest the pointer. */
  pos: number;
  /** The node the pointer is inside, -1 when none (as the view reports it). */
  inside: number;
}

export interface FoundNode {
  node: PMNode;
  pos: number;
}

/** The element under the pointer, when it lies in the editor. */
export function pointerElement(view: EditorView, pointer: MenuPointer): Element | null {
  const target = pointer.target;
  const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  return element && view.dom.contains(element) ? element : null;
}

function positionAtCoords(view: EditorView, pointer: MenuPointer): PointerPosition | null {
  if (!Number.isFinite(pointer.clientX) || !Number.isFinite(pointer.clientY)) return null;
  try {
    return view.posAtCoords({ left: pointer.clientX, top: pointer.clientY });
  } catch {
    // Without layout (or outside the editor's box) there is no position at a point.
    return null;
  }
}

function positionOfElement(view: EditorView, element: Element | null): number | null {
  if (!element) return null;
  try {
    return view.posAtDOM(element, 0);
  } catch {
    return null;
  }
}

/** The document position under the pointer: at its coordinates, else at the element under it; null when neither is known. */
export function positionUnderPointer(view: EditorView, pointer: MenuPointer): PointerPosition | null {
  if (pointer.pos !== undefined) return { pos: pointer.pos, inside: pointer.inside ?? -1 };
  const atCoords = positionAtCoords(view, pointer);
  if (atCoords) return atCoords;
  const pos = positionOfElement(view, pointerElement(view, pointer));
  return pos === null ? null : { pos, inside: -1 };
}

function nodesAround(doc: PMNode, pos: number, types: ReadonlySet<string>): FoundNode[] {
  if (pos < 0 || pos > doc.content.size) return [];
  const found: FoundNode[] = [];
  const at = doc.nodeAt(pos);
  if (at && types.has(at.type.name)) found.push({ node: at, pos });
  const before = doc.resolve(pos).nodeBefore;
  if (before && types.has(before.type.name)) found.push({ node: before, pos: pos - before.nodeSize });
  return found;
}

/**
 * The node of one of `types` at the first of `positions` that has one: the
 * node starting there (the one directly after it), else the one directly
 * before it.
 */
export function nodeNear(doc: PMNode, positions: readonly (number | null)[], types: ReadonlySet<string>): FoundNode | null {
  for (const pos of positions) {
    if (pos === null) continue;
    const [first] = nodesAround(doc, pos, types);
    if (first) return first;
  }
  return null;
}

/**
 * The node of one of `types` that `element` (a block's or formula's element)
 * belongs to, found at the pointer's position or the element's; a node whose
 * drawing holds the element wins over a mere neighbour.
 */
export function nodeAtPointer(
  view: EditorView,
  pointer: MenuPointer,
  element: Element,
  types: ReadonlySet<string>,
): FoundNode | null {
  const under = positionUnderPointer(view, pointer);
  const positions = [under && under.inside >= 0 ? under.inside : null, under?.pos ?? null, positionOfElement(view, element)];
  const { doc } = view.state;
  const found = positions.flatMap((pos) => (pos === null ? [] : nodesAround(doc, pos, types)));
  return found.find(({ pos }) => view.nodeDOM(pos)?.contains(element)) ?? nodeNear(doc, positions, types);
}
