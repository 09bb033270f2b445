// The start-up chain of the page: settings first, then the file named on
// the command line, then the frame. Each wait checks that the root is still
// up, so a torn-down root never carries on.
import { errorText } from '../host/failures';

export interface StartupDeps {
  loadSettings(): Promise<void>;
  takeStartupFile(): Promise<string | null>;
  openFile(path: string): Promise<void>;
  newDocument(): void;
  /** Offers (or after a crash of the page, restores) unsaved edits an earlier run left for `openedPath` or, with none, any. */
  recoverUnsaved(openedPath: string | null): Promise<void>;
  notifyError(text: string): void;
  installCloseGuard(): void;
  /** False once the application root has been taken down. */
  isAlive(): boolean;
}

/** Answers true when the frame may be shown. */
export async function runStartup(deps: StartupDeps): Promise<boolean> {
  await deps.loadSettings().catch(() => {});
  if (!deps.isAlive()) return false;
  let path: string | null = null;
  try {
    path = await deps.takeStartupFile();
  } catch {
    path = null;
  }
  let opened: string | null = null;
  if (path) {
    try {
      await deps.openFile(path);
      opened = path;
    } catch (error) {
      deps.newDocument();
      deps.notifyError(`打开启动文件失败：${errorText(error)}`);
    }
  } else {
    deps.newDocument();
  }
  if (!deps.isAlive()) return false;
  await deps.recoverUnsaved(opened).catch((error) => console.error('[quirevale] 恢复未保存的修改：', error));
  if (!deps.isAlive()) return false;
  deps.installCloseGuard();
  return true;
}
