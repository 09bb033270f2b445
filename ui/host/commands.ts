// One thin wrapper per host command. Each passes exactly the command's keys
// and returns the host's result unchanged; in preview mode it refuses with
// the fixed message or answers the fixed fallback.
import { invoke, isDesktop } from './transport';
import { IMAGE_PREVIEW_REFUSAL } from './preview';

export interface AppDirs {
  configDir: string;
  cacheDir: string;
  dataDir: string;
  homeDir: string | null;
}

/** The file named on the command line, its path absolute. */
export interface StartupFile {
  path: string;
  /** Nothing is there yet: the document is bound to the path and the first save creates it. */
  isNew: boolean;
  /** Why the path can be neither opened nor created. */
  problem: string | null;
}

export interface DirEntry {
  name: string;
  path: string;
  isDir: boolean;
  size: number;
  modifiedMs: number | null;
  isMarkdown: boolean;
}

export interface SavedImage {
  relativePath: string;
  absolutePath: string;
  width: number;
  height: number;
  bytes: number;
  fileName: string;
}

export interface ImageSize {
  width: number;
  height: number;
}

/** Which of the pictures asked about some Markdown file of a folder tree mentions. */
export interface PictureReferences {
  referenced: string[];
  /** False when the search could not read everything (limits, unreadable files): nothing may then be called unused. */
  complete: boolean;
}

export interface GitChange {
  path: string;
  status: string;
  staged: boolean;
}

export interface GitStatus {
  branch: string;
  upstream: string | null;
  ahead: number;
  behind: number;
  changes: GitChange[];
}

export interface DiagramTools {
  mmdc: string | null;
}

export interface RenderResult {
  svg: string;
  cached: boolean;
}

export interface CacheStats {
  entries: number;
  bytes: number;
}

export interface PdfExportResult {
  browser: string;
  bytes: number;
}

export interface FileChangedEvent {
  path: string;
  hash: string;
}

export interface FileRemovedEvent {
  path: string;
}

/** How a journal's file compares with the text its edits started from. */
export type JournalDisk = 'untitled' | 'same' | 'changed' | 'missing';

/** A journal of unsaved edits, as the list shows it: never its text. */
export interface JournalEntry {
  id: string;
  path: string | null;
  baseHash: string | null;
  savedMs: number;
  disk: JournalDisk;
  /** This window's own journal (its page was loaded again after a crash). */
  ownedHere: boolean;
}

export interface JournalContent extends JournalEntry {
  text: string;
}

/** The configured asset folder name, trimmed; "assets" when blank. */
export function assetDirNameArg(configured: string | null | undefined): string {
  const trimmed = (configured ?? '').trim();
  return trimmed === '' ? 'assets' : trimmed;
}

/** The configured sidecar path, trimmed; null when blank. */
export function sidecarArg(configured: string | null | undefined): string | null {
  const trimmed = (configured ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

/** Picture bytes as the plain array of numbers the bridge carries. */
export function bytesArg(data: Uint8Array | ArrayBuffer | readonly number[]): number[] {
  if (data instanceof ArrayBuffer) return Array.from(new Uint8Array(data));
  return Array.from(data);
}

/**
 * Every host command the page calls, with the argument keys its wrapper
 * sends. The host describes its own command table; the two must agree.
 */
export const HOST_COMMANDS = {
  get_app_dirs: [],
  take_startup_file: [],
  read_file: ['path'],
  write_file: ['path', 'content'],
  list_dir: ['path'],
  create_dir: ['path'],
  file_exists: ['path'],
  save_image_bytes: ['data', 'projectDir', 'assetDirName', 'extension'],
  copy_image_to_assets: ['source', 'projectDir', 'assetDirName'],
  image_dimensions: ['path'],
  find_picture_references: ['folder', 'names'],
  watch_file: ['path'],
  unwatch_file: ['path'],
  git_status: ['repoPath'],
  git_diff: ['repoPath', 'path', 'staged'],
  git_commit: ['repoPath', 'message'],
  git_stage: ['repoPath', 'path'],
  git_unstage: ['repoPath', 'path'],
  git_stage_all: ['repoPath'],
  git_head_text: ['repoPath', 'path'],
  detect_diagram_tools: ['sidecar'],
  render_mermaid: ['code', 'theme', 'sidecar'],
  get_cached_render: ['kind', 'code', 'theme'],
  put_cached_render: ['kind', 'code', 'theme', 'svg'],
  get_cache_size: [],
  clear_cache: [],
  export_html: ['html', 'outputPath'],
  export_pdf: ['html', 'outputPath'],
  write_journal: ['id', 'path', 'baseHash', 'text'],
  remove_journal: ['id'],
  list_journals: [],
  read_journal: ['id'],
  take_page_recovery: [],
} as const satisfies Record<string, readonly string[]>;

export type HostCommand = keyof typeof HOST_COMMANDS;

type ArgsOf<C extends HostCommand> = Record<(typeof HOST_COMMANDS)[C][number], unknown>;

/** Calls a command of the table with exactly its keys. */
function call<T, C extends HostCommand>(command: C, args: ArgsOf<C>): Promise<T> {
  return invoke<T>(command, args);
}

const ZERO_CACHE: CacheStats = { entries: 0, bytes: 0 };

export function getAppDirs(): Promise<AppDirs> {
  return call('get_app_dirs', {});
}

/** The file named on the command line, once; preview mode has none. */
export async function takeStartupFile(): Promise<StartupFile | null> {
  if (!isDesktop()) return null;
  return call('take_startup_file', {});
}

export function readFile(path: string): Promise<string> {
  return call('read_file', { path });
}

export function writeFile(path: string, content: string): Promise<null> {
  return call('write_file', { path, content });
}

export function listDir(path: string): Promise<DirEntry[]> {
  return call('list_dir', { path });
}

export function createDir(path: string): Promise<null> {
  return call('create_dir', { path });
}

export function fileExists(path: string): Promise<boolean> {
  return call('file_exists', { path });
}

export async function saveImageBytes(
  data: Uint8Array | ArrayBuffer | readonly number[],
  projectDir: string,
  assetDirName: string | null | undefined,
  extension: string,
): Promise<SavedImage> {
  if (!isDesktop()) throw IMAGE_PREVIEW_REFUSAL;
  return call('save_image_bytes', {
    data: bytesArg(data),
    projectDir,
    assetDirName: assetDirNameArg(assetDirName),
    extension,
  });
}

export async function copyImageToAssets(
  source: string,
  projectDir: string,
  assetDirName: string | null | undefined,
): Promise<SavedImage> {
  if (!isDesktop()) throw IMAGE_PREVIEW_REFUSAL;
  return call('copy_image_to_assets', { source, projectDir, assetDirName: assetDirNameArg(assetDirName) });
}

export async function imageDimensions(path: string): Promise<ImageSize> {
  if (!isDesktop()) throw IMAGE_PREVIEW_REFUSAL;
  return call('image_dimensions', { path });
}

/**
 * Which of the picture file names `names` the Markdown files under `folder`
 * mention. The names travel joined by "/", which no file name holds.
 */
export function findPictureReferences(folder: string, names: readonly string[]): Promise<PictureReferences> {
  return call('find_picture_references', { folder, names: names.join('/') });
}

export function watchFile(path: string): Promise<null> {
  return call('watch_file', { path });
}

export function unwatchFile(path: string): Promise<null> {
  return call('unwatch_file', { path });
}

export function gitStatus(repoPath: string): Promise<GitStatus> {
  return call('git_status', { repoPath });
}

export function gitDiff(repoPath: string, path: string, staged: boolean): Promise<string> {
  return call('git_diff', { repoPath, path, staged });
}

export function gitCommit(repoPath: string, message: string): Promise<string> {
  return call('git_commit', { repoPath, message });
}

/** Stages one file (path relative to the repository folder, or absolute), taken literally. */
export function gitStage(repoPath: string, path: string): Promise<null> {
  return call('git_stage', { repoPath, path });
}

export function gitUnstage(repoPath: string, path: string): Promise<null> {
  return call('git_unstage', { repoPath, path });
}

export function gitStageAll(repoPath: string): Promise<null> {
  return call('git_stage_all', { repoPath });
}

/** A file as the last commit holds it; `tracked` is false for a new file or a repository without commits. */
export interface HeadText {
  tracked: boolean;
  text: string;
}

export function gitHeadText(repoPath: string, path: string): Promise<HeadText> {
  return call('git_head_text', { repoPath, path });
}

/** What diagram tools are installed; preview mode finds nothing. */
export async function detectDiagramTools(sidecar: string | null | undefined): Promise<DiagramTools> {
  if (!isDesktop()) return { mmdc: null };
  return call('detect_diagram_tools', { sidecar: sidecarArg(sidecar) });
}

export function renderMermaid(code: string, theme: string, sidecar: string | null | undefined): Promise<RenderResult> {
  return call('render_mermaid', { code, theme, sidecar: sidecarArg(sidecar) });
}

export function getCachedRender(kind: string, code: string, theme: string): Promise<string | null> {
  return call('get_cached_render', { kind, code, theme });
}

export function putCachedRender(kind: string, code: string, theme: string, svg: string): Promise<null> {
  return call('put_cached_render', { kind, code, theme, svg });
}

/** Render cache statistics; preview mode has an empty cache. */
export async function getCacheSize(): Promise<CacheStats> {
  if (!isDesktop()) return { ...ZERO_CACHE };
  return call('get_cache_size', {});
}

/** Clears the render cache and answers what was removed; preview mode removes nothing. */
export async function clearCache(): Promise<CacheStats> {
  if (!isDesktop()) return { ...ZERO_CACHE };
  return call('clear_cache', {});
}

export function exportHtml(html: string, outputPath: string): Promise<null> {
  return call('export_html', { html, outputPath });
}

export function exportPdf(html: string, outputPath: string): Promise<PdfExportResult> {
  return call('export_pdf', { html, outputPath });
}

export function writeJournal(id: string, path: string | null, baseHash: string | null, text: string): Promise<null> {
  return call('write_journal', { id, path, baseHash, text });
}

export function removeJournal(id: string): Promise<null> {
  return call('remove_journal', { id });
}

/** Journals left by windows that are gone, and this window's own; preview mode keeps none. */
export async function listJournals(): Promise<JournalEntry[]> {
  if (!isDesktop()) return [];
  return call('list_journals', {});
}

/** One journal with its text; the window takes it over. */
export function readJournal(id: string): Promise<JournalContent> {
  return call('read_journal', { id });
}

/** True once after the page was loaded again because its web process died. */
export async function takePageRecovery(): Promise<boolean> {
  if (!isDesktop()) return false;
  return call('take_page_recovery', {});
}
