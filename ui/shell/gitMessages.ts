// What the user is told when a Git command fails.
import { failureCode } from '../host/failures';

const NO_GIT_TEXT = '未找到 git 命令，请先安装 Git 并加入 PATH';

/** What the user is shown for a failed Git command. */
export function gitUserMessage(message: string): string {
  switch (failureCode(message)) {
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
