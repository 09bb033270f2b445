// The open document: the one path between the editor and the disk. It owns
// the file's path and text, the dirty state, the write queue, autosave and
// the answer to changes that other programs make to the file.
import { errorText } from '../host/failures';
import { baseName, joinPath, parentDir, samePath } from './paths';
import { Autosave } from './session/Autosave';
import { MARKDOWN_FILTERS, pickOne, splitByteOrderMark, stemOf } from './session/documentText';
import { FileWatch } from './session/FileWatch';
import { OutsideChanges, type ExternalChange } from './session/OutsideChanges.svelte';
import type { Replacing, SessionDeps } from './session/sessionDeps';
import type { DocumentPlace } from '../editor/documentPlace';
import type { MergeChoice, OutsideMerge } from '../editor/outsideMerge';
import { WriteQueue } from './session/WriteQueue';

export type * from './session/sessionDeps';
export type { ExternalChange } from './session/OutsideChanges.svelte';

export const UNTITLED = '未命名文档';

export class DocumentSession {
  path = $state<string | null>(null);
  markdown = $state('');
  dirty = $state(false);
  lastSavedAt = $state<number | null>(null);
  /** A write is in progress. */
  saving = $state(false);
  /** A read for opening is in progress. */
  opening = $state(false);

  readonly title = $derived(this.path ? baseName(this.path) : UNTITLED);
  readonly titleStem = $derived(stemOf(this.title));
  readonly directory = $derived(this.path ? parentDir(this.path) : null);

  lastEditedAt = 0;
  /**
   * The file's whole text as last read or written, byte-order mark included:
   * what unsaved edits started from. Null for an untitled document.
   */
  diskText: string | null = null;
  /**
   * The text was restored from a journal and not edited since. Autosave
   * leaves it alone: the file stays as it is on disk until the user saves.
   */
  restoredUnsaved = false;
  readonly writes = new WriteQueue();
  readonly watch: FileWatch;
  readonly #outside: OutsideChanges;
  readonly #autosave: Autosave;
  readonly #deps: SessionDeps;
  #editedDuringWrite = false;
  // The open file's byte-order mark, if it had one: the editor never sees
  // it, every write puts it back.
  #byteOrderMark = '';

  constructor(deps: SessionDeps) {
    this.#deps = deps;
    this.watch = new FileWatch(deps.host, () => deps.settings.value.watchExternalChanges);
    this.#outside = new OutsideChanges(
      this,
      {
        flushEditor: () => deps.editor.flush(),
        takeDiskText: (text, mark) => {
          if (mark !== null) this.#byteOrderMark = mark;
          this.#takeClean(text);
        },
        keepByteOrderMark: (mark) => (this.#byteOrderMark = mark),
        mergeDiskText: (text, mark, choice) => this.#mergeDiskText(text, mark, choice),
      },
      deps.host,
      deps.notices,
      this.watch,
    );
    this.#autosave = new Autosave(this, () => deps.settings.value.autosave, () => this.#persist(this.path!, false, true));
  }

  /** A read or write is in progress. */
  get busy(): boolean {
    return this.saving || this.opening;
  }

  /** Starts the autosave check and the host's file events; once. */
  start(): void {
    this.#autosave.start();
    this.#outside.start();
  }

  stop(): void {
    this.#autosave.stop();
    this.#outside.stop();
  }

  get externalChange(): ExternalChange | null {
    return this.#outside.pending;
  }

  get watchedPath(): string | null {
    return this.watch.path;
  }

  /** The editor reports its current Markdown. */
  setMarkdown(text: string): void {
    this.lastEditedAt = Date.now();
    if (text === this.markdown) return;
    this.restoredUnsaved = false;
    this.markdown = text;
    if (this.saving) this.#editedDuringWrite = true;
    else this.dirty = true;
  }

  hasUnsavedChanges(): boolean {
    this.#deps.editor.flush();
    return this.dirty;
  }

  /**
   * True when the document may give way to `next`: nothing is unsaved, or the
   * user saved the edits or gave them up in the unsaved-edits dialog, whose
   * default answer saves.
   */
  async confirmDiscardIfDirty(next: Replacing): Promise<boolean> {
    if (!this.hasUnsavedChanges()) return true;
    return this.#deps.unsaved.confirmReplace(next);
  }

  newDocument(): void {
    this.watch.detach();
    this.path = null;
    this.#byteOrderMark = '';
    this.#takeClean('', 'top');
    this.lastSavedAt = null;
    this.#deps.git.documentCleared();
  }

  /**
   * An empty document bound to `path`, where no file is yet: it carries the
   * file's name, and the first save creates the file.
   */
  bindNewFile(path: string): void {
    this.newDocument();
    this.path = path;
    this.watch.attach(path);
    this.#deps.workspace.noteDirectory(parentDir(path));
    this.#deps.git.documentOpened();
  }

  async open(path: string): Promise<void> {
    const { host, notices, workspace } = this.#deps;
    if (samePath(path, this.path) && !this.hasUnsavedChanges()) {
      notices.info(`「${baseName(path)}」已经打开`);
      return;
    }
    if (!(await this.confirmDiscardIfDirty({ kind: 'open', path }))) return;
    this.opening = true;
    try {
      this.applyLoaded(path, await host.readFile(path));
      await workspace.rememberRecent(path);
      notices.info(`已打开「${baseName(path)}」`);
    } catch (error) {
      notices.error(`打开文件失败：${errorText(error)}`);
    } finally {
      this.opening = false;
    }
  }

  applyLoaded(path: string, loaded: string): void {
    const { mark, body } = splitByteOrderMark(loaded);
    this.watch.detach();
    this.path = path;
    this.#byteOrderMark = mark;
    this.#takeClean(body, 'top');
    this.watch.attach(path);
    this.#deps.workspace.noteDirectory(parentDir(path));
    this.#deps.git.documentOpened();
  }

  async openViaDialog(): Promise<void> {
    const { host, notices } = this.#deps;
    const choice = await pickOne(() => host.openPicker({ title: '打开 Markdown 文件', filters: MARKDOWN_FILTERS }), notices);
    if (choice) await this.open(choice);
  }

  async save(): Promise<boolean> {
    // Saving while another program's change waits for a choice keeps the
    // user's version where both changed a block, as "保留我的版本" does, so
    // the rest of that change is merged rather than written over.
    if (this.#outside.pending?.conflicts.length) await this.#outside.dismiss();
    if (this.path) return this.#persist(this.path, false, false);
    return this.saveAs();
  }

  defaultSavePath(): string {
    const base = this.directory ?? this.#deps.workspace.lastDirectory ?? '';
    return joinPath(base, `${this.titleStem}.md`);
  }

  async saveAs(): Promise<boolean> {
    const options = { title: '保存 Markdown 文件', filters: MARKDOWN_FILTERS, defaultPath: this.defaultSavePath() };
    const choice = await pickOne(() => this.#deps.host.savePicker(options), this.#deps.notices);
    return choice ? this.saveAsTo(choice) : false;
  }

  saveAsTo(path: string): Promise<boolean> {
    return this.#persist(path, true, false);
  }

  refreshWatch(): void {
    this.watch.refresh(this.path);
  }

  reloadFromDisk(): Promise<void> {
    return this.#outside.reload();
  }

  dismissExternalChange(): Promise<void> {
    return this.#outside.dismiss();
  }

  /**
   * Takes text left unsaved by an earlier run as the document's current,
   * unsaved text: the editor shows it and the document is dirty; nothing is
   * written. `path` is the file it belongs to (null for an untitled draft);
   * when it is not the open file, it becomes the document's path without a
   * read, as a file that is gone would.
   */
  takeUnsaved(path: string | null, text: string): void {
    if (!samePath(path, this.path)) {
      this.watch.detach();
      this.path = path;
      this.#byteOrderMark = '';
      this.diskText = null;
      if (path) this.watch.attach(path);
      this.#deps.diskTexts?.taken(path, text);
    }
    this.markdown = text;
    this.dirty = true;
    this.restoredUnsaved = true;
    this.#outside.pending = null;
    this.#deps.editor.setMarkdown(text);
  }

  /** Takes `text` as the document as it is on disk, and shows it. */
  #takeClean(text: string, place: DocumentPlace = 'kept'): void {
    this.restoredUnsaved = false;
    this.diskText = this.path ? this.#byteOrderMark + text : null;
    this.markdown = text;
    this.dirty = false;
    this.lastSavedAt = Date.now();
    this.#outside.pending = null;
    this.#deps.editor.setMarkdown(text, place);
    this.#deps.diskTexts?.taken(this.path, text);
  }

  async #mergeDiskText(text: string, mark: string, choice: MergeChoice): Promise<OutsideMerge> {
    const merge = this.#deps.editor.mergeOutside;
    if (!merge || this.diskText === null) return { kind: 'unavailable' };
    const base = splitByteOrderMark(this.diskText).body;
    const merged = await merge(base, text, choice, !this.dirty);
    if (merged.kind !== 'merged') return merged;
    // The disk now holds `text`: it is what later edits and changes start from.
    this.#byteOrderMark = mark;
    this.diskText = mark + text;
    this.markdown = merged.markdown;
    this.dirty = merged.markdown !== text;
    // A document that now matches the file counts as read from it, as after
    // a reload: what follows the file's state (the change marks) looks again.
    if (!this.dirty) this.lastSavedAt = Date.now();
    this.#outside.pending = null;
    return merged;
  }

  #persist(target: string, remember: boolean, silent: boolean): Promise<boolean> {
    return this.writes.run(() => this.#writeOnce(target, remember, silent));
  }

  async #writeOnce(target: string, remember: boolean, silent: boolean): Promise<boolean> {
    const { editor, host, notices, workspace, git } = this.#deps;
    this.saving = true;
    this.#editedDuringWrite = false;
    const previousPath = this.path;
    const text = editor.hasEditor() ? editor.getMarkdown() : this.markdown;
    try {
      await host.writeFile(target, this.#byteOrderMark + text);
    } catch (error) {
      notices.error(`保存失败：${errorText(error)}`);
      this.saving = false;
      return false;
    }
    // An edit that arrived while the disk was busy is newer than what was
    // written: it must stay unsaved, or closing the window would lose it.
    const newer = this.#editedDuringWrite && this.markdown !== text ? this.markdown : null;
    this.path = target;
    this.diskText = this.#byteOrderMark + text;
    this.restoredUnsaved = false;
    this.markdown = newer ?? text;
    this.dirty = newer !== null;
    this.lastSavedAt = Date.now();
    this.#outside.pending = null;
    const moved = target !== previousPath;
    if (moved) {
      this.watch.detach();
      this.watch.attach(target);
    }
    this.saving = false;
    if (!silent) notices.info(`已保存「${baseName(target)}」`);
    if (remember) await workspace.rememberRecent(target);
    workspace.noteDirectory(parentDir(target));
    if (moved) git.documentMoved();
    this.#deps.diskTexts?.written(target, text, previousPath);
    return true;
  }
}
