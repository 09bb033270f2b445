// The plain text of a stretch of the document, as the context menu copies it
// and reads structure source from it: a line feed between blocks and for each
// hard line break.
import type { Node as PMNode } from '@tiptap/pm/model';

function leafText(node: PMNode): string {
  if (node.type.name === 'hardBreak') return '\n';
  return node.type.spec.leafText?.(node) ?? '';
}

export function documentText(doc: PMNode, from: number, to: number): string {
  return doc.textBetween(from, to, '\n', leafText);
}
