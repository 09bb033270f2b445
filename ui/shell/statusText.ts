// Texts of the status bar, kept apart from the component so they can be
// checked without drawing anything.
import type { GitStatus } from '../host/commands';

/** Sizes with 1024 as the step: "512 B", "1.5 KB", "2.00 MB". */
export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(2)} MB`;
}

/** Local time of day, 24-hour clock with seconds, as "14:05:09". */
export function formatSavedTime(ms: number): string {
  return new Date(ms).toLocaleTimeString('zh-CN', {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hour12: false,
  });
}

export interface CacheStats {
  entries: number;
  bytes: number;
}

export function cacheText(stats: CacheStats | null): string {
  return stats ? `缓存 ${stats.entries} 项 / ${formatBytes(stats.bytes)}` : '缓存 不可用';
}

export type GitSegment =
  | {
      kind: 'status';
      branch: string;
      branchTooltip: string;
      ahead: { text: string; tooltip: string } | null;
      behind: { text: string; tooltip: string } | null;
      changes: string | null;
    }
  | { kind: 'error'; text: 'Git 不可用'; tooltip: string }
  | { kind: 'none'; text: '非 Git 仓库'; tooltip: '当前目录不是 Git 仓库' };

export function gitSegment(git: GitStatus | null, gitError: string | null): GitSegment {
  if (git) {
    return {
      kind: 'status',
      branch: git.branch === '' ? '（未命名分支）' : git.branch,
      branchTooltip: git.upstream ?? '无上游分支',
      ahead: git.ahead > 0 ? { text: `领先 ${git.ahead}`, tooltip: `领先上游 ${git.ahead} 个提交` } : null,
      behind: git.behind > 0 ? { text: `落后 ${git.behind}`, tooltip: `落后上游 ${git.behind} 个提交` } : null,
      changes: git.changes.length > 0 ? `${git.changes.length} 处变更` : null,
    };
  }
  if (gitError) return { kind: 'error', text: 'Git 不可用', tooltip: gitError };
  return { kind: 'none', text: '非 Git 仓库', tooltip: '当前目录不是 Git 仓库' };
}

export function statsText(stats: { words: number; characters: number; blocks: number }): string {
  return `${stats.words} 词 · ${stats.characters} 字符 · ${stats.blocks} 块`;
}
