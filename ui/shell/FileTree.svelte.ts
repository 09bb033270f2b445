// The workspace folder as a tree: each directory listed by the host the
// first time it is needed and kept until a refresh, the expanded
// directories, and the row the keyboard is on. The visible rows are derived
// from these; the sidebar draws only the ones in view.
import { SvelteMap, SvelteSet } from 'svelte/reactivity';
import type { DirEntry } from '../host/commands';
import { errorText } from '../host/failures';
import type { NoticeSink } from './Notices.svelte';
import { baseName } from './paths';

export interface TreeRow {
  path: string;
  name: string;
  isDir: boolean;
  isMarkdown: boolean;
  depth: number;
  expanded: boolean;
  /** The directory is being listed right now. */
  loading: boolean;
  /** Why the directory could not be listed, until it is tried again. */
  error: string | null;
}

export interface FileTreeDeps {
  listDir(path: string): Promise<DirEntry[]>;
  notices: NoticeSink;
  /** Opens a file through the document session, which asks before dropping unsaved edits. */
  openFile(path: string): Promise<void>;
}

const TEXT_EXTENSIONS = new Set(['md', 'markdown', 'mdown', 'txt', 'json', 'yml', 'yaml']);

/** Files the editor can open: Markdown by the host's rule, and a few plain-text kinds by extension. */
export function canOpenFromTree(entry: { name: string; isMarkdown: boolean }): boolean {
  if (entry.isMarkdown) return true;
  const name = entry.name.toLowerCase();
  const dot = name.lastIndexOf('.');
  return dot >= 0 && TEXT_EXTENSIONS.has(name.slice(dot + 1));
}

/** Directories before files, each group in the order the host gave. */
function foldersFirst(entries: readonly DirEntry[]): DirEntry[] {
  return [...entries.filter((entry) => entry.isDir), ...entries.filter((entry) => !entry.isDir)];
}

export class FileTree {
  root = $state<string | null>(null);
  /** The row the keyboard and the last click are on. */
  selected = $state<string | null>(null);
  /** Advanced whenever a listing is stored or the cache is emptied. */
  version = $state(0);

  readonly #cache = new Map<string, DirEntry[]>();
  /** The listings a refresh is reading again, shown until their new ones arrive so the view does not jump. */
  readonly #stale = new Map<string, DirEntry[]>();
  readonly #expanded = new SvelteSet<string>();
  readonly #listing = new SvelteSet<string>();
  readonly #failed = new SvelteMap<string, string>();
  readonly #deps: FileTreeDeps;

  constructor(deps: FileTreeDeps) {
    this.#deps = deps;
  }

  readonly rows: TreeRow[] = $derived.by(() => {
    void this.version;
    const rows: TreeRow[] = [];
    if (this.root !== null) this.#appendRows(this.root, 0, rows);
    return rows;
  });

  /** The title the sidebar shows for the folder. */
  get title(): string {
    if (this.root === null) return '工作区';
    return baseName(this.root) || this.root;
  }

  /** True while the folder itself has been listed. */
  get rootListed(): boolean {
    void this.version;
    return this.root !== null && this.#cache.has(this.root);
  }

  /** A new workspace folder: it is expanded and listed. */
  async folderOpened(folder: string | null): Promise<void> {
    this.#stale.clear();
    this.root = folder;
    this.selected = null;
    if (folder === null) return;
    this.#expanded.add(folder);
    await this.list(folder);
  }

  /** Lists a directory unless it is cached, being listed, or failed before. */
  async list(path: string): Promise<void> {
    if (this.#cache.has(path) || this.#listing.has(path) || this.#failed.has(path)) return;
    this.#listing.add(path);
    try {
      const entries = await this.#deps.listDir(path);
      this.#cache.set(path, foldersFirst(entries));
      this.#stale.delete(path);
      this.version += 1;
    } catch (failure) {
      const message = errorText(failure);
      this.#stale.delete(path);
      this.#failed.set(path, message);
      this.#expanded.delete(path);
      this.#deps.notices.error(`读取目录失败：${message}`);
    } finally {
      this.#listing.delete(path);
    }
  }

  /** Collapses an expanded directory (its listing stays) or expands it, trying a failed one again. */
  async toggle(path: string): Promise<void> {
    if (this.#expanded.has(path)) {
      this.#expanded.delete(path);
      return;
    }
    this.#failed.delete(path);
    this.#expanded.add(path);
    await this.list(path);
  }

  /**
   * Reads every directory again: the folder and each one left expanded, also
   * those under a collapsed parent, so the tree looks as before once read.
   */
  async refresh(): Promise<void> {
    if (this.root === null) return;
    for (const [path, entries] of this.#cache) this.#stale.set(path, entries);
    this.#cache.clear();
    this.#failed.clear();
    this.version += 1;
    this.#expanded.add(this.root);
    await Promise.all([...this.#expanded].map((path) => this.list(path)));
    this.#stale.clear();
    this.version += 1;
  }

  /** What a click or Enter on a row does: a directory toggles, a file opens if the editor can take it. */
  async activate(row: Pick<TreeRow, 'path' | 'name' | 'isDir' | 'isMarkdown'>): Promise<void> {
    this.selected = row.path;
    if (row.isDir) return this.toggle(row.path);
    if (!canOpenFromTree(row)) {
      this.#deps.notices.info('只能打开 Markdown / 文本文件');
      return;
    }
    await this.#deps.openFile(row.path);
  }

  /** Moves the selection by `delta` rows, staying within the tree. */
  moveSelection(delta: number): void {
    const rows = this.rows;
    if (rows.length === 0) return;
    const index = this.#selectedIndex();
    const next = index < 0 ? (delta > 0 ? 0 : rows.length - 1) : index + delta;
    this.selected = rows[Math.min(rows.length - 1, Math.max(0, next))].path;
  }

  selectEdge(last: boolean): void {
    const rows = this.rows;
    if (rows.length > 0) this.selected = rows[last ? rows.length - 1 : 0].path;
  }

  /** Right arrow: expand a collapsed directory, or step onto an expanded one's first child. */
  async stepIn(): Promise<void> {
    const index = this.#selectedIndex();
    const row = this.rows[index];
    if (!row?.isDir) return;
    if (!row.expanded) return this.toggle(row.path);
    const child = this.rows[index + 1];
    if (child && child.depth > row.depth) this.selected = child.path;
  }

  /** Left arrow: collapse an expanded directory, or step onto the row's parent. */
  async stepOut(): Promise<void> {
    const index = this.#selectedIndex();
    const row = this.rows[index];
    if (!row) return;
    if (row.isDir && row.expanded) return this.toggle(row.path);
    for (let above = index - 1; above >= 0; above -= 1) {
      if (this.rows[above].depth < row.depth) {
        this.selected = this.rows[above].path;
        return;
      }
    }
  }

  #selectedIndex(): number {
    return this.selected === null ? -1 : this.rows.findIndex((row) => row.path === this.selected);
  }

  #appendRows(directory: string, depth: number, rows: TreeRow[]): void {
    const entries = this.#cache.get(directory) ?? this.#stale.get(directory);
    if (!entries) return;
    for (const entry of entries) {
      const expanded = entry.isDir && this.#expanded.has(entry.path);
      rows.push({
        path: entry.path,
        name: entry.name,
        isDir: entry.isDir,
        isMarkdown: entry.isMarkdown,
        depth,
        expanded,
        loading: entry.isDir && this.#listing.has(entry.path),
        error: entry.isDir ? (this.#failed.get(entry.path) ?? null) : null,
      });
      if (expanded) this.#appendRows(entry.path, depth + 1, rows);
    }
  }
}
