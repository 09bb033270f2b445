// The entry that turns structure source in text back into the structure; a
// hint instead when the text only looks like source.
import type { Editor } from '@tiptap/core';
import type { ContextMenuItem, ContextMenuServices } from './contextMenuItem';
import { documentText } from './documentText';
import { codeBlockLanguageAt, restoreStructure, textBlockRangeAt, type DocumentRange } from './restoreStructure';
import { detectStructureSource, looksLikeStructureSource } from './structureSource';

export const RESTORE_FAILED = '还原失败';

/** The restore entry for the selection, or, without one, for the text block under the pointer; null when nothing applies. */
export function restoreEntry(editor: Editor, pointerPos: number | null, services: ContextMenuServices): ContextMenuItem | null {
  const { state } = editor;
  const { selection, doc } = state;
  const blockUnderPointer = pointerPos === null ? null : textBlockRangeAt(state, pointerPos);
  const range: DocumentRange | null = selection.empty ? blockUnderPointer : { from: selection.from, to: selection.to };
  if (!range) return null;
  const languageAt = !selection.empty && selection.$from.parent.isTextblock ? selection.from : pointerPos;
  const language = languageAt === null ? null : codeBlockLanguageAt(doc, languageAt);
  const selected = selection.empty ? '' : documentText(doc, selection.from, selection.to);
  const text = selected.trim() !== '' ? selected : documentText(doc, range.from, range.to);
  const detected = detectStructureSource(text, { codeBlockLanguage: language });
  if (detected) {
    return {
      id: 'restore-structure',
      label: detected.label,
      icon: detected.icon,
      run: () => {
        const result = restoreStructure(editor, range);
        if (!result.ok) services.reportError(result.reason || RESTORE_FAILED);
      },
    };
  }
  if (!looksLikeStructureSource(text)) return null;
  return { id: 'restore-structure-hint', label: '还原为结构（先选中源码）', icon: 'info', disabled: true, run: () => {} };
}
