// Host failures arrive as strings; a few start with a code and a bar.

export type GitFailureCode = 'NOT_A_REPO' | 'NOTHING_TO_COMMIT' | 'NO_GIT';

const NO_GIT_TEXT = '未找到 git 命令，请先安装 Git 并加入 PATH';

/** The code at the very start of a trimmed failure message, if any. */
export function gitFailureCode(message: string): GitFailureCode | null {
  const match = /^(NOT_A_REPO|NOTHING_TO_COMMIT|NO_GIT)\|/.exec(message.trim());
  return match ? (match[1] as GitFailureCode) : null;
}

/** What the user is shown for a failed Git command. */
export function gitUserMessage(message: string): string {
  switch (gitFailureCode(message)) {
    case 'NOT_A_REPO':
      return '当前文件夹不是 Git 仓库（未找到 .git）';
    case 'NOTHING_TO_COMMIT':
      return '没有可提交的改动';
    case 'NO_GIT':
      return NO_GIT_TEXT;
  }
  const text = message.trim();
  if (/not found|cannot find/i.test(text) || text.includes('不是内部或外部命令')) return NO_GIT_TEXT;
  return text === '' ? 'Git 操作失败' : text;
}

/** The one rule for turning anything thrown into display text. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
