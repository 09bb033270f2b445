// From the hits of a refused change to the question the dialog asks.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Selection } from '@tiptap/pm/state';
import type { DeleteConflict, DeleteDirection, DeleteHit, HighlightRange, RefusedChange, SceneId } from './deleteConflict';
import { hitPriority } from './guardedTypes';
import { SCENE_CHOICES } from './scenes';

export function sortHits<T extends DeleteHit>(hits: readonly T[]): T[] {
  return [...hits].sort((a, b) => hitPriority(a.nodeType) - hitPriority(b.nodeType) || a.from - b.from);
}

/** The hits that lie inside no other hit: the structures as the user sees them. */
export function outermostHits<T extends DeleteHit>(hits: readonly T[]): T[] {
  const inside = (hit: T, other: T) => other.from <= hit.from && hit.to <= other.to && other.to - other.from > hit.to - hit.from;
  return hits.filter((hit) => !hits.some((other) => inside(hit, other)));
}

function directionOf(primary: DeleteHit, key: DeleteDirection | null, selection: Pick<Selection, 'from' | 'to'>): DeleteDirection {
  if (key) return key;
  if (primary.direction) return primary.direction;
  if (selection.from >= primary.to) return 'backspace';
  if (selection.to <= primary.from) return 'delete';
  return 'backspace';
}

export function sceneFor(nodeType: string, direction: DeleteDirection): SceneId {
  switch (nodeType) {
    case 'table':
      return direction === 'delete' ? 'table-delete' : 'table-backspace';
    case 'image':
      return 'image-backspace';
    case 'mermaid':
      return 'diagram-backspace';
    case 'listItem':
    case 'taskItem':
      return 'list-backspace';
    case 'codeBlock':
      return 'code-block-backspace';
    default:
      return 'generic-structural';
  }
}

/** The range of a table's first or last row. */
export function tableRowRange(table: PMNode, tableFrom: number, which: 'first' | 'last'): HighlightRange | null {
  if (table.childCount === 0) return null;
  if (which === 'first') return { from: tableFrom + 1, to: tableFrom + 1 + table.child(0).nodeSize };
  const last = table.child(table.childCount - 1);
  const to = tableFrom + table.nodeSize - 1;
  return { from: to - last.nodeSize, to };
}

/** The last line of a code block's text: after its last line feed, or that final line feed when the code ends with one. */
export function codeLastLineRange(code: PMNode, codeFrom: number): HighlightRange | null {
  const text = code.textContent;
  if (text === '') return null;
  const start = codeFrom + 1;
  if (text.endsWith('\n')) return { from: start + text.length - 1, to: start + text.length };
  return { from: start + text.lastIndexOf('\n') + 1, to: start + text.length };
}

function edgeHighlight(scene: SceneId, primary: DeleteHit, doc: PMNode): HighlightRange | null {
  const node = doc.nodeAt(primary.from);
  if (!node) return null;
  if (scene === 'table-backspace') return tableRowRange(node, primary.from, 'last');
  if (scene === 'table-delete') return tableRowRange(node, primary.from, 'first');
  if (scene === 'code-block-backspace') return codeLastLineRange(node, primary.from);
  return null;
}

const plainRange = ({ nodeType, from, to }: DeleteHit) => ({ nodeType, from, to });

// One change that takes several structures at once (select all, then Delete)
// is asked about once and then made whole or not at all: answering for the
// first structure alone would delete one, perhaps far off screen, and keep the rest.
function severalStructures(sorted: readonly DeleteHit[], structures: readonly DeleteHit[], change?: RefusedChange): DeleteConflict {
  return {
    scene: 'several-structures',
    ranges: sorted.map(plainRange),
    candidates: SCENE_CHOICES['several-structures'].map((choice) => ({ ...choice })),
    highlight: [...structures].sort((a, b) => a.from - b.from).map(({ from, to }) => ({ from, to })),
    change,
  };
}

/** The conflict for `hits` (at least one) in `doc`, the document the refused change started from. */
export function buildConflict(
  hits: readonly DeleteHit[],
  key: DeleteDirection | null,
  selection: Pick<Selection, 'from' | 'to'>,
  doc: PMNode,
  change?: RefusedChange,
): DeleteConflict {
  const sorted = sortHits(hits);
  const structures = outermostHits(sorted);
  if (structures.length > 1) return severalStructures(sorted, structures, change);
  const primary = sorted[0];
  const scene = sceneFor(primary.nodeType, directionOf(primary, key, selection));
  const highlight: HighlightRange[] = [{ from: primary.from, to: primary.to }];
  const edge = edgeHighlight(scene, primary, doc);
  if (edge) highlight.push(edge);
  return {
    scene,
    ranges: sorted.map(plainRange),
    candidates: SCENE_CHOICES[scene].map((choice) => ({ ...choice })),
    highlight,
    change,
  };
}
