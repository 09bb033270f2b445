import { Table, TableKit } from '@tiptap/extension-table';

/** The table with its Markdown column alignments; they live only in the document. */
export const AlignedTable = Table.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      align: {
        default: null,
        parseHTML: () => null,
        renderHTML: () => ({}),
      },
    };
  },
}).configure({
  resizable: true,
  handleWidth: 5,
  cellMinWidth: 80,
  lastColumnResizable: true,
  allowTableNodeSelection: true,
});

/** Rows and cells at the kit's defaults; the table itself is `AlignedTable`. */
export const TableParts = TableKit.configure({ table: false });
