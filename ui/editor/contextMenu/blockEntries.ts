// The menus over a diagram card and over a picture block.
import type { Editor } from '@tiptap/core';
import { markInternal } from '../internalChange';
import type { ContextMenuItem, ContextMenuServices } from './contextMenuItem';
import type { FoundNode } from './pointerPosition';

/** Deletes a whole block the user asked to delete; the delete guard lets it through. */
export function deleteBlock(editor: Editor, found: FoundNode): void {
  editor.commands.focus();
  const { state } = editor;
  const current = state.doc.nodeAt(found.pos);
  // The document may have changed since the menu opened: delete only a block of the kind pointed at.
  if (current?.type !== found.node.type) return;
  editor.view.dispatch(markInternal(state.tr.delete(found.pos, found.pos + found.node.nodeSize)));
}

function press(block: Element, testId: string): void {
  block.querySelector<HTMLElement>(`[data-testid="${testId}"]`)?.click();
}

function textAttr(found: FoundNode | null, name: string): string {
  const value = found?.node.attrs[name];
  return typeof value === 'string' ? value : '';
}

export function diagramEntries(
  editor: Editor,
  block: Element,
  found: FoundNode | null,
  services: ContextMenuServices,
): ContextMenuItem[] {
  const code = textAttr(found, 'code');
  return [
    { id: 'diagram-edit', label: '编辑源码', icon: 'code-block', run: () => press(block, 'mermaid-edit') },
    { id: 'diagram-refresh', label: '重新渲染', icon: 'refresh', run: () => press(block, 'mermaid-refresh') },
    {
      id: 'diagram-copy',
      label: '复制图表源码',
      icon: 'copy',
      separatorBefore: true,
      disabled: code === '',
      run: () => services.writeClipboardText(code),
    },
    {
      id: 'diagram-delete',
      label: '删除整个图表',
      icon: 'trash',
      danger: true,
      disabled: found === null,
      run: () => found && deleteBlock(editor, found),
    },
  ];
}

export function imageEntries(
  editor: Editor,
  block: Element,
  found: FoundNode | null,
  services: ContextMenuServices,
): ContextMenuItem[] {
  const src = textAttr(found, 'src');
  const alt = textAttr(found, 'alt');
  const zoom = () => {
    if (found) services.openImage(src, alt);
    else press(block, 'image-block-img');
  };
  return [
    { id: 'image-zoom', label: '放大查看', icon: 'zoom-in', run: zoom },
    {
      id: 'image-copy-path',
      label: '复制图片路径',
      icon: 'copy',
      separatorBefore: true,
      disabled: src === '',
      run: () => services.writeClipboardText(src),
    },
    { id: 'image-copy-alt', label: '复制替代文本', icon: 'type', disabled: alt === '', run: () => services.writeClipboardText(alt) },
    {
      id: 'image-delete',
      label: '删除图片',
      icon: 'trash',
      danger: true,
      separatorBefore: true,
      disabled: found === null,
      run: () => found && deleteBlock(editor, found),
    },
  ];
}
