// The open document: the one path between the editor and the disk. It owns
// the file's path and text, the dirty state, the notice the status bar shows,
// the folder and its Git status, autosave, recent files and outside changes.
import { baseName, joinPath, parentDir, samePath } from './paths';
import type { GitStatus } from './commands';
import { errorText, gitFailureCode, gitUserMessage } from './gitMessages';

export type { GitChange, GitStatus } from './commands';

export const PRODUCT_TITLE = 'Quirevale / 砚舟';
export const UNTITLED = '未命名文档';
const AUTOSAVE_CHECK_MS = 1000;
const GIT_POLL_MS = 1500;
const INFO_NOTICE_MS = 6000;
const RECENT_LIMIT = 20;
const MARKDOWN_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown', 'mdown', 'markdn', 'txt'] }];

export interface Notice {
  kind: 'info' | 'error';
  text: string;
  at: number;
}

export interface ExternalChange {
  diskMarkdown: string;
}

/** The slice of the settings record the session reads and writes. */
export interface SessionSettingsView {
  lastDirectory: string | null;
  recentFiles: string[];
  autosave: { enabled: boolean; intervalMs: number };
  watchExternalChanges: boolean;
}

export interface SessionSettings {
  readonly value: SessionSettingsView;
  update(patch: Partial<{ lastDirectory: string | null; recentFiles: string[] }>): Promise<void>;
}

export interface SessionEditor {
  hasEditor(): boolean;
  setMarkdown(text: string): void;
  getMarkdown(): string;
  /** Pushes changes still waiting in the editor's delay, possibly calling session.setMarkdown. */
  flush(): void;
}

export interface PickerOptions {
  title: string;
  filters?: { name: string; extensions: string[] }[];
  defaultPath?: string;
}

export interface SessionHost {
  isDesktop(): boolean;
  readFile(path: string): Promise<string>;
  writeFile(path: string, content: string): Promise<void>;
  watchFile(path: string): Promise<void>;
  unwatchFile(path: string): Promise<void>;
  gitStatus(repoPath: string): Promise<GitStatus>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
  openPicker(options: PickerOptions): Promise<string | string[] | null>;
  savePicker(options: PickerOptions): Promise<string | null>;
  folderPicker(options: PickerOptions): Promise<string | string[] | null>;
  /** Warning-style OK/cancel question; true for OK. */
  confirm(message: string): Promise<boolean>;
  setWindowTitle(title: string): Promise<void>;
  /** True while the page is not visible (minimised window). */
  isHidden(): boolean;
}

export interface SessionDeps {
  host: SessionHost;
  editor: SessionEditor;
  settings: SessionSettings;
}

const BYTE_ORDER_MARK = '\uFEFF';

/** A leading byte-order mark belongs to no block; it is kept apart and written back. */
function splitByteOrderMark(text: string): { mark: string; body: string } {
  return text.startsWith(BYTE_ORDER_MARK) ? { mark: BYTE_ORDER_MARK, body: text.slice(1) } : { mark: '', body: text };
}

function firstPath(choice: string | string[] | null | undefined): string | null {
  if (Array.isArray(choice)) return choice[0] ?? null;
  return choice ?? null;
}

function stemOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

export class DocumentSession {
  path = $state<string | null>(null);
  markdown = $state('');
  dirty = $state(false);
  lastSavedAt = $state<number | null>(null);
  saving = $state(false);
  folder = $state<string | null>(null);
  notice = $state<Notice | null>(null);
  externalChange = $state<ExternalChange | null>(null);
  git = $state<GitStatus | null>(null);
  gitAvailable = $state(false);
  gitError = $state<string | null>(null);
  gitBusy = $state(false);

  readonly title = $derived(this.path ? baseName(this.path) : UNTITLED);
  readonly titleStem = $derived(stemOf(this.title));
  readonly directory = $derived(this.path ? parentDir(this.path) : null);
  readonly repoPath = $derived(this.folder ?? this.directory);

  initialized = false;
  lastEditedAt = 0;
  watchedPath: string | null = null;
  lastTitle: string | null = null;
  savingPromise: Promise<boolean> | null = null;
  private autosaveTimer: ReturnType<typeof setInterval> | null = null;
  private gitTimer: ReturnType<typeof setInterval> | null = null;
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;
  private editedDuringWrite = false;
  // The open file's byte-order mark, if it had one: the editor never sees
  // it, every write puts it back.
  private byteOrderMark = '';
  private readonly deps: SessionDeps;

  constructor(deps: SessionDeps) {
    this.deps = deps;
  }

  private get host() {
    return this.deps.host;
  }

  init(): void {
    if (this.initialized) return;
    this.initialized = true;
    this.autosaveTimer = setInterval(() => void this.autosaveCheck(), AUTOSAVE_CHECK_MS);
    this.host
      .listen<{ path: string }>('file-changed', (event) => void this.onFileChanged(event.path))
      .catch(() => console.error('监听 file-changed 失败'));
    this.host
      .listen<{ path: string }>('file-removed', (event) => this.onFileRemoved(event.path))
      .catch(() => console.error('监听 file-removed 失败'));
  }

  /** Stops the timers; the page normally never does this, tests do. */
  dispose(): void {
    if (this.autosaveTimer) clearInterval(this.autosaveTimer);
    this.autosaveTimer = null;
    this.stopGitPolling();
    if (this.noticeTimer) clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
  }

  // ---- editing and dirty state ----

  setMarkdown(text: string): void {
    this.lastEditedAt = Date.now();
    if (text === this.markdown) return;
    this.markdown = text;
    if (this.saving) {
      this.editedDuringWrite = true;
      return;
    }
    this.dirty = true;
    this.refreshTitle();
  }

  hasUnsavedChanges(): boolean {
    this.deps.editor.flush();
    return this.dirty;
  }

  async confirmDiscardIfDirty(): Promise<boolean> {
    if (!this.hasUnsavedChanges()) return true;
    return this.host.confirm(`「${this.title}」有未保存的修改，确定要放弃吗？`);
  }

  newDocument(): void {
    this.detachWatch();
    this.path = null;
    this.markdown = '';
    this.byteOrderMark = '';
    this.dirty = false;
    this.lastSavedAt = null;
    this.externalChange = null;
    if (!this.folder) this.clearGit();
    this.deps.editor.setMarkdown('');
    this.refreshTitle();
  }

  // ---- opening ----

  async open(path: string): Promise<void> {
    if (samePath(path, this.path) && !this.hasUnsavedChanges()) {
      this.emitNotice('info', `「${baseName(path)}」已经打开`);
      return;
    }
    if (!(await this.confirmDiscardIfDirty())) return;
    this.saving = true;
    try {
      const text = await this.host.readFile(path);
      this.applyLoaded(path, text);
      await this.rememberRecent(path);
      this.emitNotice('info', `已打开「${baseName(path)}」`);
    } catch (error) {
      this.emitNotice('error', `打开文件失败：${errorText(error)}`);
    } finally {
      this.saving = false;
    }
  }

  applyLoaded(path: string, loaded: string): void {
    const { mark, body: text } = splitByteOrderMark(loaded);
    this.detachWatch();
    this.path = path;
    this.byteOrderMark = mark;
    this.markdown = text;
    this.dirty = false;
    this.lastSavedAt = Date.now();
    this.externalChange = null;
    this.deps.editor.setMarkdown(text);
    this.attachWatch();
    this.refreshTitle();
    void this.deps.settings.update({ lastDirectory: parentDir(path) }).catch(() => {});
    this.startGitPolling();
    void this.refreshGit(true);
  }

  async openViaDialog(): Promise<void> {
    let choice: string | null;
    try {
      choice = firstPath(await this.host.openPicker({ title: '打开 Markdown 文件', filters: MARKDOWN_FILTERS }));
    } catch (error) {
      this.emitNotice('error', errorText(error));
      return;
    }
    if (choice) await this.open(choice);
  }

  // ---- saving ----

  async save(): Promise<boolean> {
    if (this.path) return this.persist(this.path, false, false);
    return this.saveAs();
  }

  defaultSavePath(): string {
    const base = this.directory ?? this.deps.settings.value.lastDirectory ?? '';
    return joinPath(base, `${this.titleStem}.md`);
  }

  async saveAs(): Promise<boolean> {
    let choice: string | null;
    try {
      choice = await this.host.savePicker({
        title: '保存 Markdown 文件',
        filters: MARKDOWN_FILTERS,
        defaultPath: this.defaultSavePath(),
      });
    } catch (error) {
      this.emitNotice('error', errorText(error));
      return false;
    }
    if (!choice) return false;
    return this.saveAsTo(choice);
  }

  saveAsTo(path: string): Promise<boolean> {
    return this.persist(path, true, false);
  }

  /** Writes never overlap: each waits for the one in progress, then takes the editor's text as it is then. */
  private async persist(target: string, remember: boolean, silent: boolean): Promise<boolean> {
    while (this.savingPromise) await this.savingPromise.catch(() => false);
    const write = this.writeOnce(target, remember, silent);
    this.savingPromise = write;
    try {
      return await write;
    } finally {
      if (this.savingPromise === write) this.savingPromise = null;
    }
  }

  private currentText(): string {
    return this.deps.editor.hasEditor() ? this.deps.editor.getMarkdown() : this.markdown;
  }

  private async writeOnce(target: string, remember: boolean, silent: boolean): Promise<boolean> {
    this.saving = true;
    this.editedDuringWrite = false;
    const previousPath = this.path;
    const text = this.currentText();
    try {
      await this.host.writeFile(target, this.byteOrderMark + text);
    } catch (error) {
      this.emitNotice('error', `保存失败：${errorText(error)}`);
      this.saving = false;
      return false;
    }
    // An edit that arrived while the disk was busy is newer than what was
    // written: it must stay unsaved, or closing the window would lose it.
    const newer = this.editedDuringWrite && this.markdown !== text ? this.markdown : null;
    this.path = target;
    this.markdown = newer ?? text;
    this.dirty = newer !== null;
    this.lastSavedAt = Date.now();
    this.externalChange = null;
    const moved = target !== previousPath;
    if (moved) {
      this.detachWatch();
      this.attachWatch();
    }
    this.refreshTitle();
    this.saving = false;
    if (!silent) this.emitNotice('info', `已保存「${baseName(target)}」`);
    if (remember) await this.rememberRecent(target);
    void this.deps.settings.update({ lastDirectory: parentDir(target) }).catch(() => {});
    if (moved) void this.refreshGit(true);
    return true;
  }

  private async autosaveCheck(): Promise<void> {
    const { enabled, intervalMs } = this.deps.settings.value.autosave;
    if (!enabled || !this.path || this.saving || !this.dirty) return;
    if (Date.now() - this.lastEditedAt < intervalMs) return;
    await this.persist(this.path, false, true);
  }

  // ---- outside changes ----

  private attachWatch(): void {
    if (!this.host.isDesktop() || !this.path || !this.deps.settings.value.watchExternalChanges) return;
    this.watchedPath = this.path;
    this.host.watchFile(this.path).catch(() => console.error('监听文件变化失败'));
  }

  private detachWatch(): void {
    const watched = this.watchedPath;
    this.watchedPath = null;
    if (watched) this.host.unwatchFile(watched).catch(() => console.error('取消文件监听失败'));
  }

  refreshWatch(): void {
    if (!this.path) return;
    const enabled = this.deps.settings.value.watchExternalChanges;
    if (enabled && this.watchedPath !== this.path) this.attachWatch();
    else if (!enabled && this.watchedPath) this.detachWatch();
  }

  private async onFileChanged(path: string): Promise<void> {
    if (!samePath(path, this.path)) return;
    const openPath = this.path;
    let disk: string;
    let mark: string;
    try {
      ({ mark, body: disk } = splitByteOrderMark(await this.host.readFile(path)));
    } catch {
      console.error('读取外部修改失败');
      return;
    }
    if (!samePath(openPath, this.path)) return;
    // Edits still waiting in the editor's pause count as edits: judge clean
    // or dirty only after they have reached the session.
    this.deps.editor.flush();
    if (disk === this.markdown) return;
    this.byteOrderMark = mark;
    if (!this.dirty) {
      this.markdown = disk;
      this.lastSavedAt = Date.now();
      this.externalChange = null;
      this.deps.editor.setMarkdown(disk);
      this.refreshTitle();
      this.emitNotice('info', '文件已被外部修改，已自动重新载入');
      return;
    }
    if (this.externalChange?.diskMarkdown === disk) return;
    this.externalChange = { diskMarkdown: disk };
    this.emitNotice('info', '文件已被外部修改，是否重新载入？');
  }

  private onFileRemoved(path: string): void {
    if (!samePath(path, this.path)) return;
    this.watchedPath = null;
    this.emitNotice('error', `「${baseName(path)}」已被外部删除，保存会重新创建该文件`);
  }

  reloadFromDisk(): void {
    const change = this.externalChange;
    if (!change) return;
    this.markdown = change.diskMarkdown;
    this.dirty = false;
    this.lastSavedAt = Date.now();
    this.externalChange = null;
    this.deps.editor.setMarkdown(change.diskMarkdown);
    this.refreshTitle();
    this.emitNotice('info', '已重新载入磁盘上的最新内容');
  }

  dismissExternalChange(): void {
    this.externalChange = null;
    this.emitNotice('info', '已保留当前编辑内容，保存时将覆盖磁盘文件');
  }

  // ---- folder and Git ----

  async openFolder(): Promise<void> {
    let choice: string | null;
    try {
      choice = firstPath(await this.host.folderPicker({ title: '选择文件夹' }));
    } catch (error) {
      this.emitNotice('error', errorText(error));
      return;
    }
    if (choice) await this.setFolder(choice);
  }

  async setFolder(folder: string | null): Promise<void> {
    this.folder = folder;
    if (folder === null) {
      this.clearGit();
      return;
    }
    await this.deps.settings.update({ lastDirectory: folder }).catch(() => {});
    this.startGitPolling();
    await this.refreshGit(false);
  }

  async refreshGit(quiet = false): Promise<void> {
    const repoPath = this.repoPath;
    if (!repoPath || this.gitBusy) return;
    this.gitBusy = true;
    try {
      this.git = await this.host.gitStatus(repoPath);
      this.gitAvailable = true;
      this.gitError = null;
      this.startGitPolling();
    } catch (error) {
      const message = errorText(error);
      if (gitFailureCode(message) === 'NOT_A_REPO') {
        this.git = null;
        this.gitAvailable = false;
        this.gitError = null;
        this.stopGitPolling();
      } else {
        this.gitError = gitUserMessage(message);
        if (!quiet) this.emitNotice('error', this.gitError);
      }
    } finally {
      this.gitBusy = false;
    }
  }

  private startGitPolling(): void {
    if (this.gitTimer || !this.host.isDesktop() || !this.repoPath || this.gitError !== null) return;
    this.gitTimer = setInterval(() => {
      if (!this.host.isHidden()) void this.refreshGit(true);
    }, GIT_POLL_MS);
  }

  private stopGitPolling(): void {
    if (this.gitTimer) clearInterval(this.gitTimer);
    this.gitTimer = null;
  }

  get gitPolling(): boolean {
    return this.gitTimer !== null;
  }

  private clearGit(): void {
    this.git = null;
    this.gitAvailable = false;
    this.gitError = null;
    this.stopGitPolling();
  }

  // ---- notices ----

  emitNotice(kind: Notice['kind'], text: string): void {
    if (this.noticeTimer) clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
    this.notice = { kind, text, at: Date.now() };
    if (kind === 'info') {
      this.noticeTimer = setTimeout(() => {
        this.notice = null;
        this.noticeTimer = null;
      }, INFO_NOTICE_MS);
    }
  }

  clearNotice(): void {
    if (this.noticeTimer) clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
    this.notice = null;
  }

  // ---- recent files ----

  async rememberRecent(path: string): Promise<void> {
    const others = this.deps.settings.value.recentFiles.filter((entry) => !samePath(entry, path));
    await this.deps.settings
      .update({ recentFiles: [path, ...others].slice(0, RECENT_LIMIT), lastDirectory: parentDir(path) })
      .catch(() => {});
  }

  async forgetRecent(path: string): Promise<void> {
    const kept = this.deps.settings.value.recentFiles.filter((entry) => !samePath(entry, path));
    await this.deps.settings.update({ recentFiles: kept }).catch(() => {});
  }

  async clearRecent(): Promise<void> {
    await this.deps.settings.update({ recentFiles: [] }).catch(() => {});
  }

  // ---- window title ----

  windowTitle(): string {
    return `${this.dirty ? '● ' : ''}${this.titleStem} — ${PRODUCT_TITLE}`;
  }

  private refreshTitle(): void {
    const title = this.windowTitle();
    if (title === this.lastTitle) return;
    this.lastTitle = title;
    if (typeof document !== 'undefined') document.title = title;
    if (this.host.isDesktop()) this.host.setWindowTitle(title).catch(() => console.error('设置窗口标题失败'));
  }
}
