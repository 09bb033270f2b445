// The start-up chain of the page: settings first, then the file named on
// the command line (or, without one, the folder and document the last run
// left), then the frame. Each wait checks that the root is still up, so a
// torn-down root never carries on.
import type { StartupFile } from '../host/commands';
import { errorText } from '../host/failures';

export interface StartupDeps {
  loadSettings(): Promise<void>;
  takeStartupFile(): Promise<StartupFile | null>;
  openFile(path: string): Promise<void>;
  /** An empty document bound to `path`, where no file is yet. */
  bindNewFile(path: string): void;
  /** Reopens what the last run left; answers the document reopened, or null. */
  restoreLastSession(): Promise<string | null>;
  newDocument(): void;
  /** Offers (or after a crash of the page, restores) unsaved edits an earlier run left for `openedPath` or, with none, any. */
  recoverUnsaved(openedPath: string | null): Promise<void>;
  /** From now on, the folder and the document are remembered as the user leaves them. */
  followSession(): void;
  notifyError(text: string): void;
  installCloseGuard(): void;
  /** False once the application root has been taken down. */
  isAlive(): boolean;
}

/** Opens what the command line names, or what the last run left; answers the document's path. */
async function openFirstDocument(deps: StartupDeps, file: StartupFile | null): Promise<string | null> {
  if (file?.problem) {
    deps.newDocument();
    deps.notifyError(`打开启动文件失败：${file.problem}`);
    return null;
  }
  if (file?.isNew) {
    deps.bindNewFile(file.path);
    return file.path;
  }
  if (file) {
    try {
      await deps.openFile(file.path);
      return file.path;
    } catch (error) {
      deps.newDocument();
      deps.notifyError(`打开启动文件失败：${errorText(error)}`);
      return null;
    }
  }
  const restored = await deps.restoreLastSession().catch((error) => {
    console.error('[quirevale] 恢复上次的文件夹和文档：', error);
    return null;
  });
  if (!restored) deps.newDocument();
  return restored;
}

/** Answers true when the frame may be shown. */
export async function runStartup(deps: StartupDeps): Promise<boolean> {
  await deps.loadSettings().catch(() => {});
  if (!deps.isAlive()) return false;
  let file: StartupFile | null = null;
  try {
    file = await deps.takeStartupFile();
  } catch {
    file = null;
  }
  const opened = await openFirstDocument(deps, file);
  if (!deps.isAlive()) return false;
  await deps.recoverUnsaved(opened).catch((error) => console.error('[quirevale] 恢复未保存的修改：', error));
  if (!deps.isAlive()) return false;
  deps.followSession();
  deps.installCloseGuard();
  return true;
}
