// The menu over ordinary text: cut, copy, paste and select all, through the
// window's clipboard.
import type { Editor } from '@tiptap/core';
import { Fragment, Slice } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import { markInternal } from '../internalChange';
import type { ContextMenuItem, ContextMenuServices } from './contextMenuItem';
import { documentText } from './documentText';

async function cut(editor: Editor, services: ContextMenuServices): Promise<void> {
  const { selection } = editor.state;
  await services.writeClipboardText(documentText(selection.$from.doc, selection.from, selection.to));
  editor.commands.focus();
  // Only what was copied is deleted: if the document changed meanwhile, the range means something else.
  if (editor.state.doc !== selection.$from.doc) return;
  editor.view.dispatch(markInternal(editor.state.tr.setSelection(selection).deleteSelection().scrollIntoView()));
}

/**
 * Clipboard text as the editor takes it: one paragraph per line, the first
 * and last joining the text around the selection; in code, the text itself.
 * Never read as markup.
 */
export function plainTextSlice(state: EditorState, text: string): Slice {
  const { schema, selection } = state;
  if (selection.$from.parent.type.spec.code) return new Slice(Fragment.from(schema.text(text)), 0, 0);
  const lines = text.split(/\r\n?|\n/);
  const paragraphs = lines.map((line) => schema.nodes.paragraph.create(null, line === '' ? null : schema.text(line)));
  return new Slice(Fragment.from(paragraphs), 1, 1);
}

async function paste(editor: Editor, services: ContextMenuServices): Promise<void> {
  const text = await services.readClipboardText();
  if (text === '') return;
  editor.commands.focus();
  const { state } = editor;
  const tr = state.tr.replaceSelection(plainTextSlice(state, text)).setMeta('paste', true).setMeta('uiEvent', 'paste');
  editor.view.dispatch(tr.scrollIntoView());
}

/** The text entries; `afterRestore` puts a separator before the first. */
export function textEntries(editor: Editor, services: ContextMenuServices, afterRestore: boolean): ContextMenuItem[] {
  const { selection } = editor.state;
  const copied = () => documentText(selection.$from.doc, selection.from, selection.to);
  return [
    {
      id: 'text-cut',
      label: '剪切',
      icon: 'eraser',
      shortcut: 'Ctrl+X',
      separatorBefore: afterRestore,
      disabled: selection.empty,
      run: () => cut(editor, services),
    },
    {
      id: 'text-copy',
      label: '复制',
      icon: 'copy',
      shortcut: 'Ctrl+C',
      disabled: selection.empty,
      run: () => services.writeClipboardText(copied()),
    },
    { id: 'text-paste', label: '粘贴', icon: 'file-plus', shortcut: 'Ctrl+V', run: () => paste(editor, services) },
    {
      id: 'text-select-all',
      label: '全选',
      icon: 'check',
      shortcut: 'Ctrl+A',
      separatorBefore: true,
      run: () => editor.chain().focus().selectAll().run(),
    },
  ];
}
