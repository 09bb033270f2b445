// The table toolbar's editing: the table around the selection, and column
// alignments kept in step with the columns. A Markdown table aligns whole
// columns, so aligning a cell aligns its column, and the table's own list of
// alignments follows every change of its columns.
import type { Node as PmNode } from '@tiptap/pm/model';
import { NodeSelection, type EditorState, type Selection, type Transaction } from '@tiptap/pm/state';
import { CellSelection, selectedRect, TableMap } from '@tiptap/pm/tables';

export type CellAlignment = 'left' | 'center' | 'right' | null;

export interface FoundTable {
  node: PmNode;
  /** Position just before the table. */
  pos: number;
}

/** The selected table node, else the nearest table around the selection's start, else null. */
export function tableAtSelection(state: { selection: Selection }): FoundTable | null {
  const { selection } = state;
  if (selection instanceof NodeSelection && selection.node.type.name === 'table') {
    return { node: selection.node, pos: selection.from };
  }
  const $from = selection.$from;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    if (node.type.name === 'table') return { node, pos: $from.before(depth) };
  }
  return null;
}

/** The alignment of the cell that holds the selection (its anchor cell for a cell selection); null outside a cell. */
export function cellAlignment(state: EditorState): CellAlignment {
  const { selection } = state;
  if (selection instanceof CellSelection) return normalAlignment(selection.$anchorCell.nodeAfter?.attrs.align);
  const { $from } = selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    const role = $from.node(depth).type.spec.tableRole;
    if (role === 'cell' || role === 'header_cell') return normalAlignment($from.node(depth).attrs.align);
  }
  return null;
}

function normalAlignment(value: unknown): CellAlignment {
  return value === 'left' || value === 'center' || value === 'right' ? value : null;
}

/**
 * Aligns every column the selection touches: each cell of those columns and
 * the table's list of column alignments. Answers false outside a table.
 */
export function alignSelectedColumns(tr: Transaction, align: CellAlignment, dispatch: boolean): boolean {
  const state = { selection: tr.selection, doc: tr.doc } as unknown as EditorState;
  let rect;
  try {
    rect = selectedRect(state);
  } catch {
    return false;
  }
  if (!dispatch) return true;
  const { map, tableStart, table, left, right } = rect;
  const done = new Set<number>();
  for (let column = left; column < right; column++) {
    for (const relative of map.cellsInRect({ left: column, right: column + 1, top: 0, bottom: map.height })) {
      if (done.has(relative)) continue;
      done.add(relative);
      const cell = table.nodeAt(relative);
      if (cell && cell.attrs.align !== align) tr.setNodeMarkup(tableStart + relative, null, { ...cell.attrs, align });
    }
  }
  const own: unknown[] = Array.isArray(table.attrs.align) ? table.attrs.align : [];
  const list = columnAlignments(table, map).map((fromCells, column) => normalAlignment(own[column]) ?? fromCells);
  for (let column = left; column < right; column++) list[column] = align;
  tr.setNodeMarkup(tableStart - 1, null, { ...table.attrs, align: list });
  return true;
}

/** Deletes the selected table or the one around the selection; answers false when there is none. */
export function deleteTableAtSelection(tr: Transaction, dispatch: boolean): boolean {
  const found = tableAtSelection(tr);
  if (!found) return false;
  if (dispatch) tr.delete(found.pos, found.pos + found.node.nodeSize).scrollIntoView();
  return true;
}

/**
 * After a command that added, removed, merged or split rows or columns:
 * each column's alignment is the first one among its cells, the table's list
 * is rewritten from them, and cells without one (a new row's) take their
 * column's.
 */
export function keepColumnAlignments(tr: Transaction): boolean {
  const $from = tr.selection instanceof CellSelection ? tr.selection.$anchorCell : tr.selection.$from;
  for (let depth = $from.depth; depth > 0; depth--) {
    const table = $from.node(depth);
    if (table.type.name !== 'table') continue;
    const tablePos = $from.before(depth);
    const map = TableMap.get(table);
    const list = columnAlignments(table, map);
    for (let index = 0; index < map.map.length; index++) {
      const align = list[index % map.width];
      const relative = map.map[index];
      const cell = table.nodeAt(relative);
      if (align && cell && cell.attrs.align === null) tr.setNodeMarkup(tablePos + 1 + relative, null, { ...cell.attrs, align });
    }
    const current = table.attrs.align;
    if (!Array.isArray(current) || current.length !== list.length || current.some((entry, i) => entry !== list[i])) {
      tr.setNodeMarkup(tablePos, null, { ...table.attrs, align: list });
    }
    return true;
  }
  return true;
}

/** Each column's alignment: the first among its cells, from the top. */
function columnAlignments(table: PmNode, map: TableMap): CellAlignment[] {
  const list: CellAlignment[] = [];
  for (let column = 0; column < map.width; column++) {
    let align: CellAlignment = null;
    for (let row = 0; row < map.height && align === null; row++) {
      align = normalAlignment(table.nodeAt(map.map[row * map.width + column])?.attrs.align);
    }
    list.push(align);
  }
  return list;
}
