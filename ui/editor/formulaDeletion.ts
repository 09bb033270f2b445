import type { Editor } from '@tiptap/core';
import type { Node as PMNode, ResolvedPos } from '@tiptap/pm/model';

const FORMULA_TYPES = new Set(['mathInline', 'mathBlock']);

function isEmptyFormula(node: PMNode | null | undefined): node is PMNode {
  return !!node && FORMULA_TYPES.has(node.type.name) && !node.attrs.latex;
}

// A block formula sits beside the cursor's text block rather than inside it,
// so at the edge of a text block we look one level up.
function neighbourBefore($pos: ResolvedPos): { node: PMNode; from: number } | null {
  if ($pos.nodeBefore) return { node: $pos.nodeBefore, from: $pos.pos - $pos.nodeBefore.nodeSize };
  if ($pos.depth === 0 || $pos.parentOffset !== 0) return null;
  const $block = $pos.doc.resolve($pos.before());
  const node = $block.nodeBefore;
  return node ? { node, from: $block.pos - node.nodeSize } : null;
}

function neighbourAfter($pos: ResolvedPos): { node: PMNode; from: number } | null {
  if ($pos.nodeAfter) return { node: $pos.nodeAfter, from: $pos.pos };
  if ($pos.depth === 0 || $pos.parentOffset !== $pos.parent.content.size) return null;
  const $block = $pos.doc.resolve($pos.after());
  const node = $block.nodeAfter;
  return node ? { node, from: $block.pos } : null;
}

/**
 * Deletes an empty formula right before (backward) or after (forward) a plain
 * cursor. Answers false, leaving the key to other bindings, in every other case.
 */
export function deleteEmptyFormula(editor: Editor, direction: 'backward' | 'forward'): boolean {
  const { selection } = editor.state;
  if (!selection.empty) return false;
  const target = direction === 'backward' ? neighbourBefore(selection.$from) : neighbourAfter(selection.$from);
  if (!target || !isEmptyFormula(target.node)) return false;
  const { from, node } = target;
  editor.view.dispatch(editor.state.tr.delete(from, from + node.nodeSize).scrollIntoView());
  return true;
}
