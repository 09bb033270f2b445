// What the window benchmarks open: README text shipped in the page's npm
// packages, and when a process started.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** The distinct README files of ui/node_modules, in path order. */
function readmeTexts() {
  const texts = [];
  const seen = new Set();
  const visit = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      if (name === '.bin' || name === '.cache' || name === '.vite') continue;
      const full = path.join(dir, name);
      const stat = statSync(full, { throwIfNoEntry: false });
      if (!stat) continue;
      if (stat.isDirectory()) visit(full);
      else if (/^readme.*\.md$/i.test(name) && stat.size > 0) {
        const text = readFileSync(full, 'utf8').trim();
        if (text && !seen.has(text)) {
          seen.add(text);
          texts.push(text);
        }
      }
    }
  };
  visit(path.join(root, 'ui', 'node_modules'));
  return texts;
}

/**
 * README texts repeated up to about `bytes`, one blank line apart, closed by
 * a paragraph holding `endMarker`; also how many files went into it.
 */
export function readmeSample(bytes, endMarker) {
  const texts = readmeTexts();
  const parts = [];
  let total = 0;
  while (total < bytes) {
    for (const text of texts) {
      parts.push(text);
      total += Buffer.byteLength(text) + 2;
      if (total >= bytes) break;
    }
  }
  parts.push(endMarker);
  return { text: `${parts.join('\n\n')}\n`, files: texts.length };
}

/** Wall-clock start of a process, from /proc (10 ms resolution). */
export function processStartMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const bootSeconds = Number(/^btime (\d+)$/m.exec(readFileSync('/proc/stat', 'utf8'))[1]);
  return bootSeconds * 1000 + (startTicks * 1000) / 100;
}
