// The words of the unsaved-edits dialog, by what would take the document's place.
import type { Leaving } from '../shell/CloseGuard.svelte';
import { baseName } from '../shell/paths';

export interface UnsavedDialogText {
  subtitle: string;
  body: string;
  save: string;
  discard: string;
}

export function unsavedDialogText(leaving: Leaving, title: string): UnsavedDialogText {
  if (leaving.kind === 'close') {
    return { subtitle: `关闭「${title}」之前要保存吗？`, body: '选择「不保存并关闭」会丢掉这次的修改。', save: '保存并关闭', discard: '不保存并关闭' };
  }
  const next = leaving.kind === 'open' ? `打开「${baseName(leaving.path)}」` : '新建文档';
  return { subtitle: `${next}之前要保存「${title}」吗？`, body: '选择「不保存」会丢掉这次的修改。', save: '保存', discard: '不保存' };
}
