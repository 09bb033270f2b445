import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

/** The page project's folder, where the installed packages live. */
export const uiRoot = fileURLToPath(new URL('../../../', import.meta.url));

export interface CorpusFile {
  readonly path: string;
  readonly text: string;
}

/**
 * Markdown that nobody here wrote: every `.md` file shipped inside the
 * installed packages, read at run time (nothing of it is kept in the
 * repository), identical copies counted once, in path order.
 */
export function markdownCorpus(): CorpusFile[] {
  const root = join(uiRoot, 'node_modules');
  const seen = new Set<string>();
  const files: CorpusFile[] = [];
  for (const path of findMarkdownFiles(root).sort()) {
    const text = readFileSync(path, 'utf8');
    if (seen.has(text)) continue;
    seen.add(text);
    files.push({ path: relative(root, path), text });
  }
  return files;
}

function findMarkdownFiles(folder: string): string[] {
  const found: string[] = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== '.bin' && entry.name !== '.cache') found.push(...findMarkdownFiles(path));
    } else if (/\.md$/i.test(entry.name) && (entry.isFile() || statSync(path).isFile())) {
      found.push(path);
    }
  }
  return found;
}

/** About `size` characters of corpus text, whole files joined by a blank line, repeated when the corpus is shorter. */
export function corpusSample(size: number): string {
  const files = markdownCorpus();
  const parts: string[] = [];
  let length = 0;
  for (let index = 0; length < size; index = (index + 1) % files.length) {
    const text = files[index].text.replace(/\s+$/, '');
    parts.push(text);
    length += text.length + 2;
  }
  return `${parts.join('\n\n')}\n`;
}
