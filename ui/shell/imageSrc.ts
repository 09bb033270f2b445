// How a picture's `src` as the document stores it becomes an address the web
// view can load: web and data addresses as they are, local paths (relative
// to the document's folder, absolute, or file: addresses) through the
// window's read-only picture scheme.
import { isDesktop, LOCAL_FILE_SCHEME, localFileUrl } from '../host/transport';
import { isAbsolutePath, joinPath } from './paths';

const LOADABLE_AS_IS = new RegExp(
  `^(?:(?:https?|data|blob|asset|mailto|about|${LOCAL_FILE_SCHEME}):|//)`,
  'i',
);

function decoded(text: string): string {
  if (!text.includes('%')) return text;
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** The local path a `src` names: a file: address's path, else the text itself, decoded. */
function localPathOf(trimmed: string): string {
  if (/^file:\/\//i.test(trimmed)) {
    const rest = decoded(trimmed.slice('file://'.length));
    if (/^\/[A-Za-z]:/.test(rest)) return rest.slice(1);
    if (rest.startsWith('/')) return rest;
  }
  return decoded(trimmed);
}

export function resolveImageSrc(src: string, documentFolder: string | null, desktop: boolean = isDesktop()): string {
  const trimmed = src.trim();
  if (trimmed === '') return src;
  if (LOADABLE_AS_IS.test(trimmed)) return trimmed;
  if (!desktop) return src;
  const path = localPathOf(trimmed);
  const local = isAbsolutePath(path) || !documentFolder ? path : joinPath(documentFolder, path);
  return localFileUrl(local);
}
