import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

/** Markdown nobody here wrote: every `.md` file shipped inside the page's installed npm packages. */
export interface CorpusFile {
  path: string;
  text: string;
}

const NODE_MODULES = join(import.meta.dirname ?? __dirname, '..', '..', 'node_modules');

/** All `.md` files under ui/node_modules, in a stable order (sorted by path). */
export function corpusFiles(root = NODE_MODULES): CorpusFile[] {
  const paths: string[] = [];
  const visit = (dir: string) => {
    let entries: string[];
    try {
      entries = readdirSync(dir);
    } catch {
      return;
    }
    for (const name of entries) {
      if (name === '.cache' || name === '.vite' || name === '.bin') continue;
      const path = join(dir, name);
      let stat;
      try {
        stat = statSync(path);
      } catch {
        continue;
      }
      if (stat.isDirectory()) visit(path);
      else if (name.toLowerCase().endsWith('.md') && stat.size > 0) paths.push(path);
    }
  };
  visit(root);
  paths.sort();
  return paths.map((path) => ({ path: relative(root, path), text: readFileSync(path, 'utf8') }));
}

/** About `length` code units of real Markdown: corpus files joined by blank lines, repeated when needed. */
export function corpusDocument(length: number, files = corpusFiles()): string {
  const parts: string[] = [];
  let total = 0;
  while (total < length && files.length > 0) {
    for (const file of files) {
      parts.push(file.text);
      total += file.text.length + 2;
      if (total >= length) break;
    }
  }
  return parts.join('\n\n');
}
