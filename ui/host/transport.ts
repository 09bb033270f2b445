// The one module that talks to the desktop host. Everything else in the page
// goes through the per-command wrappers in commands.ts.
import { errorText } from './failures';
import { previewCommandRefusal } from './preview';

/** Name of the host's message handler (window.webkit.messageHandlers.quirevale). */
export const HOST_HANDLER = 'quirevale';

export type Unlisten = () => void;
type EventHandler = (payload: unknown) => void;

interface HostMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface HostWindow {
  webkit?: { messageHandlers?: Record<string, HostMessageHandler | undefined> };
  __quirevale?: { emit(name: string, payload: unknown): void };
}

function hostWindow(): HostWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as HostWindow);
}

function transport(): HostMessageHandler | undefined {
  return hostWindow()?.webkit?.messageHandlers?.[HOST_HANDLER];
}

/** The page's one mode question: true when the desktop shell hosts the page. */
export function isDesktop(): boolean {
  return transport() !== undefined;
}


/**
 * Calls a host command. Resolves with the host's value; rejects with the
 * host's message string. In preview mode it rejects at once with the fixed
 * refusal for the command.
 */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = transport();
  if (!handler) throw previewCommandRefusal(command);
  let raw: unknown;
  try {
    // Sent as JSON text: what cannot be written as JSON (a cycle, nesting
    // deeper than the engine allows) fails here, where the call still
    // settles, and the host checks the text's shape before parsing it.
    raw = await handler.postMessage(JSON.stringify({ cmd: command, args }));
  } catch (reason) {
    throw errorText(reason);
  }
  const reply = typeof raw === 'string' ? (JSON.parse(raw) as { ok: boolean; value?: T; error?: string }) : null;
  if (!reply || typeof reply.ok !== 'boolean') throw `宿主回复格式错误（${command}）`;
  if (!reply.ok) throw reply.error ?? `宿主命令失败（${command}）`;
  return reply.value as T;
}

const listeners = new Map<string, Set<EventHandler>>();

function dispatch(name: string, payload: unknown): void {
  for (const handler of [...(listeners.get(name) ?? [])]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`[quirevale] 事件处理失败（${name}）：`, error);
    }
  }
}

function installEventEntry(): void {
  const target = hostWindow();
  if (!target || target.__quirevale) return;
  Object.defineProperty(target, '__quirevale', {
    value: Object.freeze({ emit: dispatch }),
    writable: false,
    configurable: false,
  });
}

/**
 * Subscribes to a host event ("file-changed", "file-removed",
 * "render-cache-changed"). Answers the function that ends the subscription;
 * in preview mode nothing is ever delivered.
 */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  if (!isDesktop()) return () => {};
  installEventEntry();
  const entry = handler as EventHandler;
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  set.add(entry);
  return () => {
    listeners.get(event)?.delete(entry);
  };
}

/** Scheme through which the host serves local pictures, read-only. */
export const LOCAL_FILE_SCHEME = 'quirevale-file';

/** The address under which the page can show the local file at `path`. */
export function localFileUrl(path: string): string {
  const slashed = path.replace(/\\/g, '/');
  const absolute = slashed.startsWith('/') ? slashed : `/${slashed}`;
  return `${LOCAL_FILE_SCHEME}://${absolute.split('/').map(encodeURIComponent).join('/')}`;
}
