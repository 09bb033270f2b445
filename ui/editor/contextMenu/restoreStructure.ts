// Turning structure source that sits in text blocks back into the structure:
// the text is read with the codec and its blocks replace the range, keeping
// the source they were read from, so an untouched restored block is written
// back to the file exactly as that text.
import type { Editor } from '@tiptap/core';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { Selection, type EditorState } from '@tiptap/pm/state';
import { markdownToDocument, type JsonNode } from '../../codec';
import { PLACEMENT_ATTRIBUTES } from '../../codec/types';
import { markInternal } from '../internalChange';
import { documentText } from './documentText';
import { detectStructureSource, type StructureKind } from './structureSource';

export const NOT_IN_TEXT_BLOCK = '光标不在文本块里，无法还原';
export const NOT_STRUCTURE_SOURCE = '这段文本不是表格 / 图表 / 代码块 / 公式的源码';
export const CANNOT_RESTORE = '源码无法还原：';

export interface DocumentRange {
  from: number;
  to: number;
}

export type RestoreResult = { ok: true; kind: StructureKind } | { ok: false; reason: string };

/** The node each kind must yield; a text that reads as something else is no such source. */
const KIND_NODE: Readonly<Record<StructureKind, string>> = {
  diagram: 'mermaid',
  'code-block': 'codeBlock',
  'math-block': 'mathBlock',
  table: 'table',
};


/** The whole text block holding the selection's start, or null outside any. */
export function textBlockRangeAt(state: EditorState, pos: number): DocumentRange | null {
  const $pos = state.doc.resolve(pos);
  if (!$pos.parent.isTextblock || $pos.depth === 0) return null;
  return { from: $pos.before(), to: $pos.after() };
}

/** The code block starting at `pos` or holding it; its language when it has one. */
export function codeBlockLanguageAt(doc: PMNode, pos: number): string | null {
  const starting = doc.nodeAt(pos);
  const block = starting?.type.name === 'codeBlock' ? starting : doc.resolve(pos).parent;
  if (block.type.name !== 'codeBlock') return null;
  const language = block.attrs.language;
  return typeof language === 'string' && language !== '' ? language : null;
}

function markdownOf(text: string, kind: StructureKind, language: string | null): string {
  const isMermaidCode = language?.trim().toLowerCase() === 'mermaid';
  if (kind === 'diagram' && isMermaidCode && !text.startsWith('```')) return '```mermaid\n' + text + '\n```';
  // Markdown reads a display formula only with its fences on lines of their
  // own; "$$x$$" on one line would come back as the same plain text.
  if (kind === 'math-block' && !/^\$\$[ \t]*\r?\n/.test(text)) return '$$\n' + text.slice(2, -2).trim() + '\n$$';
  return text;
}

function withoutPlacement(block: JsonNode): JsonNode {
  const attrs = { ...block.attrs };
  // What lay around the text in the little document it was read from says
  // nothing about its new neighbours: the restored blocks are joined by the usual blank line.
  for (const name of PLACEMENT_ATTRIBUTES) delete attrs[name];
  return { ...block, attrs };
}

function nodesOf(schema: Schema, markdown: string): PMNode[] {
  const { doc } = markdownToDocument(markdown);
  return doc.content.map((block) => {
    const node = schema.nodeFromJSON(withoutPlacement(block));
    node.check();
    return node;
  });
}

// A range that starts at the beginning of a text block or ends at its end
// takes that block whole, so no empty block is left behind; one that starts
// or ends inside a block splits it there.
function widened(doc: PMNode, range: DocumentRange): DocumentRange {
  const $from = doc.resolve(range.from);
  const $to = doc.resolve(range.to);
  const from = $from.parent.isTextblock && $from.depth > 0 && $from.parentOffset === 0 ? $from.before() : range.from;
  const to = $to.parent.isTextblock && $to.depth > 0 && $to.parentOffset === $to.parent.content.size ? $to.after() : range.to;
  return { from, to };
}

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Restores the structure whose source lies in `range` (by default the text
 * block at the selection's start) in one undoable step that the delete guard
 * does not question; the cursor goes into the restored structure.
 */
export function restoreStructure(editor: Editor, range?: DocumentRange): RestoreResult {
  const { state } = editor;
  const target = range ?? textBlockRangeAt(state, state.selection.from);
  if (!target) return { ok: false, reason: NOT_IN_TEXT_BLOCK };
  const text = documentText(state.doc, target.from, target.to).trim();
  const language = codeBlockLanguageAt(state.doc, target.from);
  const detected = detectStructureSource(text, { codeBlockLanguage: language });
  if (!detected) return { ok: false, reason: NOT_STRUCTURE_SOURCE };
  let nodes: PMNode[];
  try {
    nodes = nodesOf(state.schema, markdownOf(text, detected.kind, language));
  } catch (error) {
    return { ok: false, reason: CANNOT_RESTORE + errorMessage(error) };
  }
  if (!nodes.some((node) => node.type.name === KIND_NODE[detected.kind])) return { ok: false, reason: NOT_STRUCTURE_SOURCE };
  const { from, to } = widened(state.doc, target);
  const tr = state.tr;
  try {
    tr.replaceWith(from, to, nodes);
  } catch (error) {
    return { ok: false, reason: CANNOT_RESTORE + errorMessage(error) };
  }
  const cursorAt = Math.min(from + 1, tr.doc.content.size);
  tr.setSelection(Selection.near(tr.doc.resolve(cursorAt), 1)).scrollIntoView();
  editor.view.dispatch(markInternal(tr));
  editor.commands.focus();
  return { ok: true, kind: detected.kind };
}
