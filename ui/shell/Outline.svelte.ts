// The outline tab: the document's headings as a tree, which of them are
// collapsed, the one whose section holds the cursor, and the row the keyboard
// is on. The headings themselves are the editor's; this keeps no copy.
import type { HeadingList } from '../editor/outline/headingList';
import { outlineRows, rowOfHeading, type OutlineRow } from './outlineRows';

/** What the outline needs of the editor (the `EditorController`). */
export interface OutlineEditor {
  headings(): HeadingList;
  currentHeading(): number;
  goToHeading(index: number): void;
}

export class Outline {
  /** Keys (`headingKeys`) of the collapsed headings. */
  #collapsed = $state.raw<ReadonlySet<string>>(new Set());
  /** The key of the row the keyboard is on. */
  #selected = $state<string | null>(null);
  readonly #editor: OutlineEditor;

  constructor(editor: OutlineEditor) {
    this.#editor = editor;
  }

  /**
   * Read again after every transaction, but the editor's list keeps its
   * identity while the user types outside headings, so the rows below are
   * not made again.
   */
  readonly #entries = $derived.by(() => this.#editor.headings().entries);
  readonly rows: OutlineRow[] = $derived(outlineRows(this.#entries, this.#collapsed));
  readonly isEmpty = $derived(this.rows.length === 0);
  /** The row of the heading at the cursor, or of the collapsed heading it is hidden under; -1 for none. */
  readonly currentRow = $derived.by(() => rowOfHeading(this.rows, this.#editor.currentHeading()));
  /** The row the keyboard is on, -1 when none. */
  readonly selectedRow = $derived(this.#selected === null ? -1 : this.rows.findIndex((row) => row.key === this.#selected));

  /** Collapses an expanded heading with children, expands a collapsed one. */
  toggle(row: OutlineRow): void {
    if (!row.hasChildren) return;
    const next = new Set(this.#collapsed);
    if (next.has(row.key)) next.delete(row.key);
    else next.add(row.key);
    this.#collapsed = next;
  }

  /** Moves the cursor to the heading and scrolls it to the top of the editor. */
  goTo(row: OutlineRow): void {
    this.#selected = row.key;
    this.#editor.goToHeading(row.index);
  }

  /** Moves the keyboard's row by `step` rows, starting from the current heading's. */
  moveSelection(step: number): void {
    const rows = this.rows;
    if (rows.length === 0) return;
    const from = this.selectedRow >= 0 ? this.selectedRow : this.currentRow;
    const next = from < 0 ? (step > 0 ? 0 : rows.length - 1) : Math.max(0, Math.min(rows.length - 1, from + step));
    this.#selected = rows[next].key;
  }

  /** Right arrow: expands a collapsed row, else moves to its first child. */
  stepIn(): void {
    const row = this.rows[this.selectedRow];
    if (!row?.hasChildren) return;
    if (row.collapsed) this.toggle(row);
    else this.moveSelection(1);
  }

  /** Left arrow: collapses an expanded row, else moves to its parent. */
  stepOut(): void {
    const index = this.selectedRow;
    const row = this.rows[index];
    if (!row) return;
    if (row.hasChildren && !row.collapsed) return this.toggle(row);
    for (let parent = index - 1; parent >= 0; parent -= 1) {
      if (this.rows[parent].depth < row.depth) {
        this.#selected = this.rows[parent].key;
        return;
      }
    }
  }
}
