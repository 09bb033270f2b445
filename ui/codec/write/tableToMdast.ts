import type { AlignType, PhrasingContent, Table, TableCell, TableRow } from 'mdast';
import { tableAlignments } from '../read/tableAlignments';
import type { JsonNode } from '../types';
import { imageToMdast, inlineToMdast } from './inlineToMdast';
import { type JsonObject, childNodes, contentOf, textAttribute, textContent } from './nodeAccess';

const inCell = { inTableCell: true } as const;

/**
 * The GFM table for an editor `table`, or null when no row has a cell. The
 * first row becomes the header row. Short rows are filled with empty cells so
 * every row, the header included, is as long as the longest one: a body cell
 * beyond the header's width would otherwise be dropped when the table is read
 * back. A pipe table has no merged cells: a merged cell is written in its
 * first column and the columns and rows it covers as empty cells, so every
 * other cell stays in its column.
 */
export function tableToMdast(table: JsonObject): Table | null {
  const rows: TableRow[] = [];
  // Columns of later rows that a cell spanning down from above covers.
  const covered = new Map<number, Set<number>>();
  childNodes(table).forEach((row, rowIndex) => {
    const below = covered.get(rowIndex) ?? new Set<number>();
    const cells: TableCell[] = [];
    const fillCovered = () => {
      while (below.has(cells.length)) cells.push(emptyCell());
    };
    for (const cell of childNodes(row)) {
      fillCovered();
      const column = cells.length;
      const { colspan, rowspan } = spanOf(cell);
      cells.push(cellToMdast(cell));
      for (let extra = 1; extra < colspan; extra++) cells.push(emptyCell());
      for (let down = 1; down < rowspan; down++) {
        const set = covered.get(rowIndex + down) ?? new Set<number>();
        for (let c = column; c < column + colspan; c++) set.add(c);
        covered.set(rowIndex + down, set);
      }
    }
    fillCovered();
    if (cells.length === 0) return;
    rows.push({ type: 'tableRow', children: cells });
  });
  if (rows.length === 0) return null;
  const width = Math.max(...rows.map((row) => row.children.length));
  for (const row of rows) {
    while (row.children.length < width) row.children.push({ type: 'tableCell', children: [] });
  }
  const known = safeAlignments(table);
  const align: AlignType[] = [];
  for (let column = 0; column < width; column++) align.push(toAlignType(known[column]));
  return { type: 'table', align, children: rows };
}

function emptyCell(): TableCell {
  return { type: 'tableCell', children: [] };
}

/** A cell's spans, each a whole number of at least 1. */
function spanOf(cell: JsonObject): { colspan: number; rowspan: number } {
  const attrs = (cell.attrs ?? {}) as Record<string, unknown>;
  const whole = (value: unknown) => (typeof value === 'number' && Number.isInteger(value) && value > 1 ? Math.min(value, 1000) : 1);
  return { colspan: whole(attrs.colspan), rowspan: whole(attrs.rowspan) };
}

function safeAlignments(table: JsonObject): readonly unknown[] {
  try {
    return tableAlignments(table as unknown as JsonNode);
  } catch {
    return [];
  }
}

function toAlignType(value: unknown): AlignType {
  return value === 'left' || value === 'right' || value === 'center' ? value : null;
}

/**
 * A cell holds blocks in the editor but only one line of phrasing in a pipe
 * table: its blocks are run together, and blocks that would need lines of
 * their own are written in their inline form.
 */
function cellToMdast(cell: JsonObject): TableCell {
  const children: PhrasingContent[] = [];
  for (const block of childNodes(cell)) children.push(...blockToCellPhrasing(block));
  return { type: 'tableCell', children };
}

function blockToCellPhrasing(block: JsonObject): PhrasingContent[] {
  switch (block.type) {
    case 'paragraph':
    case 'heading':
      return inlineToMdast(contentOf(block), inCell);
    case 'image':
      return [imageToMdast(block)];
    case 'codeBlock':
      return codeSpan(textContent(block));
    case 'mermaid':
      return codeSpan(textAttribute(block, 'code') ?? '');
    case 'mathBlock': {
      const latex = oneLine(textAttribute(block, 'latex') ?? '');
      return latex ? [{ type: 'inlineMath', value: latex }] : [];
    }
    case 'horizontalRule':
      return [];
    case 'rawBlock':
      return plainText(textAttribute(block, 'source') ?? '');
    default: {
      const children = childNodes(block);
      if (children.length === 0) return plainText(textContent(block));
      return children.flatMap(blockToCellPhrasing);
    }
  }
}

function codeSpan(code: string): PhrasingContent[] {
  const value = oneLine(code);
  return value ? [{ type: 'inlineCode', value }] : [];
}

// Line endings inside a text are kept by the writer as character references,
// which read back as the same text.
function plainText(text: string): PhrasingContent[] {
  return text ? [{ type: 'text', value: text }] : [];
}

function oneLine(text: string): string {
  return text.replace(/\r\n|\r|\n/g, ' ');
}
