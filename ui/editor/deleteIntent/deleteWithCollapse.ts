// Deleting a range so that no container is left empty: an only child takes
// its parent with it, and the document keeps at least one empty paragraph.
import { Fragment } from '@tiptap/pm/model';
import { Selection, type Transaction } from '@tiptap/pm/state';

const MAX_WIDENINGS = 16;

/** Deletes [from, to) of `tr`'s document, widening to a parent with no other child; answers whether it changed anything. */
export function deleteWithCollapse(tr: Transaction, from: number, to: number): boolean {
  let a = from;
  let b = to;
  for (let round = 0; round < MAX_WIDENINGS; round++) {
    const doc = tr.doc;
    if (a < 0 || b > doc.content.size || b <= a) return false;
    const $a = doc.resolve(a);
    const parent = $a.parent;
    if ($a.depth === 0) {
      if (doc.childCount <= 1) tr.replaceWith(0, doc.content.size, Fragment.from(doc.type.schema.nodes.paragraph.create()));
      else tr.delete(a, b);
      return placeCursorAt(tr, a);
    }
    if (parent.childCount > 1) {
      tr.delete(a, b);
      return placeCursorAt(tr, a);
    }
    a = $a.before();
    b = $a.after();
  }
  return false;
}

/** The nearest valid cursor at or after `pos`, kept within the document. */
export function placeCursorAt(tr: Transaction, pos: number): true {
  const clamped = Math.max(0, Math.min(pos, tr.doc.content.size));
  tr.setSelection(Selection.near(tr.doc.resolve(clamped), 1));
  return true;
}
