// The local pictures a Markdown text names, as absolute paths, and the
// folders the unused-picture offer looks in. Reading is deliberately loose
// where loose is safe: a picture is taken as still named whenever its file
// name shows anywhere in the text, so one that might be used is never
// offered to the trash.
import { baseName, isAbsolutePath, joinPath, parentDir, toSlashes } from './paths';

// ![alt](target "title"), the target bare or in angle brackets.
const INLINE_IMAGE = /!\[(?:[^\]\\]|\\.)*\]\(\s*(?:<([^<>\n]*)>|((?:[^\s()\\]|\\.|\((?:[^\s()\\]|\\.)*\))+))/g;
// [label]: target — definitions name pictures of ![alt][label].
const DEFINITION = /^ {0,3}\[(?:[^\]\\]|\\.)+\]:[ \t]*(?:<([^<>\n]*)>|(\S+))/gm;
const HTML_IMAGE = /<img\b[^>]*?\ssrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+))/gi;
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

/** Backslash escapes, "&amp;" and percent escapes read as a link target means them. */
export function readEscapes(text: string): string {
  return text
    .replace(/\\([!-/:-@[-`{-~])/g, '$1')
    .replace(/&amp;/g, '&')
    .replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
      try {
        return decodeURIComponent(run);
      } catch {
        return run;
      }
    });
}

/** The path with "." and ".." parts read and slashes made single. */
export function normalizePath(path: string): string {
  const slashed = toSlashes(path);
  const parts: string[] = [];
  for (const part of slashed.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') parts.pop();
    else parts.push(part);
  }
  return (slashed.startsWith('/') ? '/' : '') + parts.join('/');
}

/** The absolute path a picture target names, or null for web, data and other addresses. */
export function localPicturePath(target: string, documentFolder: string): string | null {
  let text = target.trim();
  if (text === '' || text.startsWith('#') || text.startsWith('//')) return null;
  if (/^file:\/\//i.test(text)) text = text.slice('file://'.length);
  else if (SCHEME.test(text)) return null;
  const path = readEscapes(text);
  return normalizePath(isAbsolutePath(path) ? path : joinPath(documentFolder, path));
}

/** Every local picture the text names through images, definitions and <img>, as absolute paths. */
export function picturesNamedBy(markdown: string, documentFolder: string): Set<string> {
  const pictures = new Set<string>();
  for (const pattern of [INLINE_IMAGE, DEFINITION, HTML_IMAGE]) {
    for (const match of markdown.matchAll(pattern)) {
      const target = match.slice(1).find((group) => group !== undefined);
      const path = target === undefined ? null : localPicturePath(target, documentFolder);
      if (path) pictures.add(path);
    }
  }
  return pictures;
}

/** A text made ready to be asked about many pictures: lower-cased, as written and with its escapes read. */
export interface MentionText {
  written: string;
  read: string;
}

export function mentionText(markdown: string): MentionText {
  return { written: markdown.toLowerCase(), read: readEscapes(markdown).toLowerCase() };
}

/** True when the picture's file name shows anywhere in the text, as written or with its escapes read, in any case. */
export function mentionsPicture(text: string | MentionText, picture: string): boolean {
  const { written, read } = typeof text === 'string' ? mentionText(text) : text;
  const name = baseName(picture).toLowerCase();
  return written.includes(name) || read.includes(name);
}

/**
 * The asset folder of a document: the setting (blank means "assets") below
 * the document's folder. Null for a name the host would refuse to save
 * pictures in (absolute, or climbing out with ".."): no picture was pasted
 * there.
 */
export function assetFolderOf(documentFolder: string, imageAssetDir: string): string | null {
  const trimmed = imageAssetDir.trim() || 'assets';
  const name = toSlashes(trimmed).replace(/^\/+|\/+$/g, '');
  if (isAbsolutePath(trimmed) || name === '' || name.includes(':') || name.split('/').includes('..')) return null;
  return normalizePath(joinPath(documentFolder, name));
}

export function isInside(path: string, folder: string): boolean {
  return normalizePath(path).startsWith(`${normalizePath(folder)}/`);
}

/**
 * The folder tree searched for other documents naming a picture: the
 * sidebar's folder when the document lies inside it, where the search would
 * reach it (no hidden or node_modules folder on the way), else the
 * document's own folder.
 */
export function referenceSearchRoot(documentPath: string, workspaceFolder: string | null): string {
  const own = normalizePath(parentDir(documentPath));
  if (!workspaceFolder || !isInside(documentPath, workspaceFolder)) return own;
  const root = normalizePath(workspaceFolder);
  const between = own.slice(root.length).split('/').filter((part) => part !== '');
  return between.some((part) => part.startsWith('.') || part === 'node_modules') ? own : root;
}
