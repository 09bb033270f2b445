import { describe, expect, it } from 'vitest';
import { unsavedDialogText } from './unsavedDialogText';

describe('the unsaved-edits dialog names what follows', () => {
  it.each([
    [{ kind: 'close' } as const, '关闭「a.md」之前要保存吗？', '保存并关闭', '不保存并关闭'],
    [{ kind: 'open', path: '/notes/b.md' } as const, '打开「b.md」之前要保存「a.md」吗？', '保存', '不保存'],
    [{ kind: 'new' } as const, '新建文档之前要保存「a.md」吗？', '保存', '不保存'],
  ])('%o', (leaving, subtitle, save, discard) => {
    expect(unsavedDialogText(leaving, 'a.md')).toMatchObject({ subtitle, save, discard });
  });
});
