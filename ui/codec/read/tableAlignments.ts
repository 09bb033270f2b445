import type { ColumnAlignment, JsonNode } from '../types';

/**
 * The column alignments of a table node: the table's own `align` list where it
 * has text, else the alignment of the header row's cell, and anything that is
 * not "left", "right" or "center" as null.
 */
export function tableAlignments(table: JsonNode | null | undefined): ColumnAlignment[] {
  const own = table?.attrs?.align;
  const fromTable: readonly unknown[] = Array.isArray(own) ? own : [];
  const firstRow = Array.isArray(table?.content) ? table.content[0] : undefined;
  const cells: readonly unknown[] =
    firstRow && typeof firstRow === 'object' && Array.isArray(firstRow.content) ? firstRow.content : [];
  const count = Math.max(fromTable.length, cells.length);
  const result: ColumnAlignment[] = [];
  for (let i = 0; i < count; i++) {
    const fromColumn = fromTable[i];
    const value = typeof fromColumn === 'string' ? fromColumn : cellAlign(cells[i]);
    result.push(value === 'left' || value === 'right' || value === 'center' ? value : null);
  }
  return result;
}

function cellAlign(cell: unknown): unknown {
  if (!cell || typeof cell !== 'object') return null;
  const attrs = (cell as JsonNode).attrs;
  return attrs && typeof attrs === 'object' ? attrs.align : null;
}
