import { describe, expect, it } from 'vitest';
import { cacheText, formatBytes, formatSavedTime, gitSegment } from './statusText';

describe('status bar texts', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.00 MB'],
    [5 * 1048576 + 1, '5.00 MB'],
  ])('formats %d bytes as %s', (bytes, text) => expect(formatBytes(bytes)).toBe(text));

  it('reads a cache of 1536 bytes in 3 entries', () => {
    expect(cacheText({ entries: 3, bytes: 1536 })).toBe('缓存 3 项 / 1.5 KB');
    expect(cacheText(null)).toBe('缓存 不可用');
  });

  it('shows saved times on a 24-hour clock with seconds', () => {
    expect(formatSavedTime(new Date(2026, 11, 13, 14, 5, 9).getTime())).toBe('14:05:09');
    expect(formatSavedTime(new Date(2026, 11, 13, 9, 0, 0).getTime())).toBe('09:00:00');
  });

  it('describes the Git state', () => {
    expect(gitSegment(null, null)).toMatchObject({ kind: 'none', text: '非 Git 仓库' });
    expect(gitSegment(null, 'boom')).toMatchObject({ kind: 'error', text: 'Git 不可用', tooltip: 'boom' });
    const segment = gitSegment({ branch: '', upstream: null, ahead: 2, behind: 0, changes: [] }, null);
    expect(segment).toMatchObject({
      kind: 'status',
      branch: '（未命名分支）',
      branchTooltip: '无上游分支',
      ahead: { text: '领先 2', tooltip: '领先上游 2 个提交' },
      behind: null,
      changes: null,
    });
  });
});
