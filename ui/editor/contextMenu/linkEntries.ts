// The menu over a link: open it, copy its address, edit or remove it.
import type { Editor } from '@tiptap/core';
import { selectedText } from '../selectionLink';
import type { ContextMenuItem, ContextMenuServices } from './contextMenuItem';

export function linkEntries(
  editor: Editor,
  anchor: Element,
  pos: number | null,
  services: ContextMenuServices,
): ContextMenuItem[] {
  const href = anchor.getAttribute('href') ?? '';
  const text = anchor.textContent?.trim() || selectedText(editor.state);
  return [
    { id: 'link-open', label: '用浏览器打开', icon: 'external-link', disabled: href === '', run: () => services.openUrl(href) },
    { id: 'link-copy', label: '复制链接地址', icon: 'copy', disabled: href === '', run: () => services.writeClipboardText(href) },
    {
      id: 'link-edit',
      label: '编辑链接…',
      icon: 'link',
      separatorBefore: true,
      run: () => services.openLinkDialog({ href, text }),
    },
    {
      id: 'link-remove',
      label: '移除链接',
      icon: 'eraser',
      danger: true,
      disabled: pos === null,
      run: () => pos !== null && editor.chain().focus().setTextSelection(pos).extendMarkRange('link').unsetLink().run(),
    },
  ];
}
