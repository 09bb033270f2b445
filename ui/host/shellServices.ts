// The window shell's own services: pickers, the confirmation box, the window
// title, close requests, the opener, the desktop's trash, the clipboard (text,
// and pictures as PNG), files dropped onto the window, the application
// version and spell checking. The only page module that talks to them. They travel beside the
// host commands through a handler of their own; in preview mode each one
// refuses or falls back to the browser's facility.
import { errorText } from './failures';
import { isDesktop, listen, type Unlisten } from './transport';
import { PICKER_ACTIONS, previewRefusal } from './preview';

/** Name of the shell's message handler (window.webkit.messageHandlers.quirevaleShell). */
export const SHELL_HANDLER = 'quirevaleShell';

/** What appVersion answers in preview mode. */
export const PREVIEW_VERSION = '浏览器预览';

export interface FileFilter {
  name: string;
  /** Extensions without the dot; matched in any letter case. */
  extensions: string[];
}

export interface FileDialogOptions {
  title: string;
  filters?: FileFilter[];
  /** A folder to start in, or a full path whose folder and name are proposed. */
  defaultPath?: string | null;
  /** The action word of the preview-mode refusal, when not the Markdown picker's. */
  previewAction?: string;
}

export interface FolderDialogOptions {
  title: string;
  defaultPath?: string | null;
  previewAction?: string;
}

interface ShellHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface ShellWindow {
  webkit?: { messageHandlers?: Record<string, ShellHandler | undefined> };
}

function shellHandler(): ShellHandler | undefined {
  if (typeof window === 'undefined') return undefined;
  return (window as unknown as ShellWindow).webkit?.messageHandlers?.[SHELL_HANDLER];
}

async function callShell<T>(service: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = shellHandler();
  if (!handler) throw `窗口服务不可用（${service}）`;
  let raw: unknown;
  try {
    raw = await handler.postMessage({ service, args });
  } catch (reason) {
    throw errorText(reason);
  }
  const reply = typeof raw === 'string' ? (JSON.parse(raw) as { ok: boolean; value?: T; error?: string }) : null;
  if (!reply || typeof reply.ok !== 'boolean') throw `窗口服务回复格式错误（${service}）`;
  if (!reply.ok) throw reply.error ?? `窗口服务失败（${service}）`;
  return reply.value as T;
}

function pickerArgs(options: FileDialogOptions): Record<string, unknown> {
  return {
    title: options.title,
    filters: (options.filters ?? []).map((filter) => ({ name: filter.name, extensions: [...filter.extensions] })),
    defaultPath: options.defaultPath || null,
  };
}

/** One existing file, or null when the user cancelled. */
export async function openFileDialog(options: FileDialogOptions): Promise<string | null> {
  if (!isDesktop()) throw previewRefusal(options.previewAction ?? PICKER_ACTIONS.openMarkdown);
  return callShell<string | null>('open_file_dialog', pickerArgs(options));
}

/** A path to write (the picker asks before replacing a file), or null when cancelled. */
export async function saveFileDialog(options: FileDialogOptions): Promise<string | null> {
  if (!isDesktop()) throw previewRefusal(options.previewAction ?? PICKER_ACTIONS.saveMarkdown);
  return callShell<string | null>('save_file_dialog', pickerArgs(options));
}

/** One existing folder, or null when cancelled. */
export async function pickFolder(options: FolderDialogOptions): Promise<string | null> {
  if (!isDesktop()) throw previewRefusal(options.previewAction ?? PICKER_ACTIONS.pickFolder);
  return callShell<string | null>('pick_folder', { title: options.title, defaultPath: options.defaultPath || null });
}

/**
 * Asks an OK/cancel question in the warning box titled "Quirevale / 砚舟"
 * ("确定" / "取消"); true only for "确定". Preview: the browser's confirm box.
 */
export async function confirmDialog(message: string): Promise<boolean> {
  if (!isDesktop()) return window.confirm(message);
  return callShell<boolean>('confirm_dialog', { message });
}

/** Sets the page's title and, on the desktop, the window's. */
export async function setWindowTitle(title: string): Promise<void> {
  if (typeof document !== 'undefined') document.title = title;
  if (!isDesktop()) return;
  await callShell('set_window_title', { title });
}

/** Decides a close request: true lets the window close. */
export type CloseHandler = () => Promise<boolean>;

const closeHandlers: CloseHandler[] = [];
let listening: Promise<unknown> | null = null;
let hostWatching = false;
let watchQueue: Promise<void> = Promise.resolve();

function reportBackground(what: string): (reason: unknown) => void {
  return (reason) => console.error(`[quirevale] ${what}：${errorText(reason)}`);
}

// Brings the shell in line with the handler list. Steps run one after the
// other, so a quick remove-then-add never leaves the shell unwatching.
function syncHostWatch(): Promise<void> {
  const step = watchQueue.then(async () => {
    const wanted = closeHandlers.length > 0;
    if (wanted === hostWatching) return;
    await callShell(wanted ? 'watch_close_requests' : 'unwatch_close_requests');
    hostWatching = wanted;
  });
  watchQueue = step.catch(() => {});
  return step;
}

// Every handler must agree; the first refusal keeps the window. A handler
// that fails keeps the window too: its owner reports the failure.
async function decideClose(): Promise<boolean> {
  for (const handler of [...closeHandlers]) {
    try {
      if (!(await handler())) return false;
    } catch (reason) {
      reportBackground('关闭前确认失败')(reason);
      return false;
    }
  }
  return true;
}

async function onHostCloseRequest(payload: unknown): Promise<void> {
  const id = (payload as { id?: unknown } | null)?.id;
  if (typeof id !== 'number') return;
  // Taking the request at once tells the shell the page is alive; without
  // it the shell closes the window after a while rather than trap the user.
  callShell('close_request_received', { id }).catch(reportBackground('确认关闭请求失败'));
  const allow = await decideClose();
  await callShell('answer_close_request', { id, allow }).catch(reportBackground('答复关闭请求失败'));
}

/**
 * Lets `handler` decide whether the window may close. Desktop: every close
 * request of the window is answered with the handlers' verdict (all must
 * agree); until the first handler is installed the window closes freely.
 * Preview: the page's before-unload prompt shows while `hasUnsavedChanges`
 * answers true (a browser cannot wait for an asynchronous answer there).
 * Answers the function that removes the handler.
 */
export async function onCloseRequested(
  handler: CloseHandler,
  hasUnsavedChanges?: () => boolean,
): Promise<() => void> {
  if (!isDesktop()) {
    const guard = (event: BeforeUnloadEvent) => {
      if (!hasUnsavedChanges?.()) return;
      event.preventDefault();
      // Older engines show the prompt only when returnValue is set.
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', guard);
    return () => window.removeEventListener('beforeunload', guard);
  }
  closeHandlers.push(handler);
  listening ??= listen('close-requested', (payload) => void onHostCloseRequest(payload));
  await listening;
  await syncHostWatch();
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    closeHandlers.splice(closeHandlers.indexOf(handler), 1);
    syncHostWatch().catch(reportBackground('取消关闭监听失败'));
  };
}

/** True for the addresses the opener accepts: http, https and mailto. */
export function isOpenableUrl(url: string): boolean {
  const match = /^([a-z][a-z0-9+.-]*):(.*)$/i.exec(url.trim());
  if (!match) return false;
  const scheme = match[1].toLowerCase();
  if (scheme === 'mailto') return match[2].length > 0;
  return (scheme === 'http' || scheme === 'https') && /^\/\/[^/?#]+/.test(match[2]);
}

export function openerRefusal(url: string): string {
  return `只能用系统程序打开 http、https 或 mailto 地址：${url}`;
}

/**
 * Opens an http, https or mailto address with the system's handler; other
 * addresses are refused. Preview: a new tab with no handle back to this
 * page and no referrer.
 */
export async function openUrl(url: string): Promise<void> {
  if (isDesktop()) {
    await callShell('open_url', { url });
    return;
  }
  if (!isOpenableUrl(url)) throw openerRefusal(url);
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** Opens an existing file or folder (absolute path) with its default application. */
export async function openPath(path: string): Promise<void> {
  if (!isDesktop()) throw previewRefusal('打开本地文件');
  await callShell('open_path', { path });
}

/** Shows a file or folder in the file manager. */
export async function revealPath(path: string): Promise<void> {
  if (!isDesktop()) throw previewRefusal('在文件管理器中显示');
  await callShell('reveal_path', { path });
}

/**
 * Moves a regular file (absolute path) to the desktop's trash, where the file
 * manager can restore it; never deletes it.
 */
export async function moveToTrash(path: string): Promise<void> {
  if (!isDesktop()) throw previewRefusal('移到回收站');
  await callShell('move_to_trash', { path });
}

function browserClipboard(): Clipboard {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  if (!clipboard) throw '浏览器不允许访问剪贴板';
  return clipboard;
}

/** The clipboard's text ("" when it holds none). */
export async function readClipboardText(): Promise<string> {
  if (!isDesktop()) {
    try {
      return await browserClipboard().readText();
    } catch (reason) {
      throw errorText(reason);
    }
  }
  return callShell<string>('read_clipboard_text');
}

export async function writeClipboardText(text: string): Promise<void> {
  if (!isDesktop()) {
    try {
      await browserClipboard().writeText(text);
    } catch (reason) {
      throw errorText(reason);
    }
    return;
  }
  await callShell('write_clipboard_text', { text });
}

/** The application's version ("浏览器预览" in preview mode). */
export async function appVersion(): Promise<string> {
  if (!isDesktop()) return PREVIEW_VERSION;
  return callShell<string>('app_version');
}

/**
 * The engine that draws the page, by name and major version ("WebKitGTK 2").
 * Preview: the browser's, as its user agent names it.
 */
export async function webEngine(): Promise<string> {
  if (!isDesktop()) return browserEngine(typeof navigator === 'undefined' ? '' : navigator.userAgent);
  return callShell<string>('web_engine');
}

/** The spell checker's state after a change: the languages in use and those installed. */
export interface SpellCheckingState {
  /** Empty while checking is off or no dictionary fits. */
  languages: string[];
  available: string[];
}

/**
 * Turns the web view's spell checking on with `languages` (the locale's
 * language when empty) or off. Preview: the browser's own checker stays as it
 * is, and no language is known.
 */
export async function setSpellChecking(enabled: boolean, languages: readonly string[]): Promise<SpellCheckingState> {
  if (!isDesktop()) return { languages: [], available: [] };
  return callShell<SpellCheckingState>('set_spell_checking', { enabled, languages: languages.join(',') });
}

/** Whether the checker refuses a word, and its replacements (at most five). */
export interface SpellingVerdict {
  misspelled: boolean;
  suggestions: string[];
}

/** Looks a word up in the checker's dictionaries; preview: every word is fine. */
export async function spellingSuggestions(word: string): Promise<SpellingVerdict> {
  if (!isDesktop()) return { misspelled: false, suggestions: [] };
  return callShell<SpellingVerdict>('spelling_suggestions', { word });
}

/** A browser's name and major version from its user agent; "浏览器" when it names none known. */
export function browserEngine(userAgent: string): string {
  // Order matters: Edge and Chrome also call themselves Safari, Edge also Chrome.
  const known: [RegExp, string][] = [
    [/\bEdg\/(\d+)/, 'Edge'],
    [/\bFirefox\/(\d+)/, 'Firefox'],
    [/\bChrom(?:e|ium)\/(\d+)/, 'Chromium'],
    [/\bVersion\/(\d+)[^ ]* (?:Mobile\/\S+ )?Safari\//, 'Safari'],
  ];
  for (const [pattern, name] of known) {
    const match = pattern.exec(userAgent);
    if (match) return `${name} ${match[1]}`;
  }
  return '浏览器';
}

/** Files dropped onto the window from the desktop, and where: in device pixels of the view. */
export interface FileDrop {
  paths: string[];
  position: { x: number; y: number };
}

/** The shell's event for files dropped from the desktop; it keeps such drops from the page itself. */
export const FILE_DROP_EVENT = 'file-drop';

function fileDropFrom(payload: unknown): FileDrop | null {
  const record = payload as { paths?: unknown; position?: { x?: unknown; y?: unknown } } | null;
  if (!record || !Array.isArray(record.paths)) return null;
  const paths = record.paths.filter((path): path is string => typeof path === 'string' && path !== '');
  const x = Number(record.position?.x);
  const y = Number(record.position?.y);
  return { paths, position: { x: Number.isFinite(x) ? x : 0, y: Number.isFinite(y) ? y : 0 } };
}

/** Hears every file drop on the window; answers the end of the subscription. Preview: nothing arrives. */
export async function onFileDrop(handler: (drop: FileDrop) => void): Promise<Unlisten> {
  return listen<unknown>(FILE_DROP_EVENT, (payload) => {
    const drop = fileDropFrom(payload);
    if (drop) handler(drop);
  });
}

/** Message of the shell when the clipboard holds no picture. */
export const CLIPBOARD_HOLDS_NO_PICTURE = '剪贴板里没有图片';

function bytesFromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The picture on the clipboard, encoded as PNG by the shell; fails when there is none. */
export async function readClipboardImage(): Promise<Uint8Array> {
  if (!isDesktop()) throw previewRefusal('读取剪贴板图片');
  const base64 = await callShell<string>('read_clipboard_image');
  if (typeof base64 !== 'string' || base64 === '') throw CLIPBOARD_HOLDS_NO_PICTURE;
  return bytesFromBase64(base64);
}
