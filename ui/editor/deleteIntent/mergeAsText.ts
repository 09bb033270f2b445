// "Merge as text": a structure becomes one paragraph holding its Markdown, so
// nothing of it is lost and it can be restored from that text later.
import type { Transaction } from '@tiptap/pm/state';
import { TextSelection } from '@tiptap/pm/state';
import { documentToMarkdown } from '../../codec/write/documentToMarkdown';
import type { HighlightRange } from './deleteConflict';

export function mergeAsText(tr: Transaction, target: HighlightRange): boolean {
  const node = tr.doc.nodeAt(target.from);
  if (!node) return false;
  // An untouched block writes the very text it was read from.
  const markdown = documentToMarkdown({ type: 'doc', content: [node.toJSON()] }).trimEnd();
  if (markdown === '') return false;
  const { schema } = tr.doc.type;
  tr.replaceWith(target.from, target.to, schema.nodes.paragraph.create(null, schema.text(markdown)));
  tr.setSelection(TextSelection.create(tr.doc, target.from + 1));
  return true;
}
