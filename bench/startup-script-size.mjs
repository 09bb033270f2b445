// What the page loads at start-up, against what it loads only when asked.
// Reads a built page (ui/dist by default): the entry scripts, modulepreloads
// and style sheets of index.html, then every chunk those scripts import
// statically, transitively. Those are the start-up bytes, raw and gzipped.
// A script reached only through `import()` (and the files a lazy load pulls
// in with it), or started as a worker through `new URL(…, import.meta.url)`,
// is counted apart, with the largest lazy chunks named. Fonts and images are
// left out: a style sheet loads them only when a rule uses them.
// Run after `cd ui && npm run build`:
//   node bench/startup-script-size.mjs [dist-dir] [largest lazy chunks to list]
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dist = path.resolve(process.argv[2] ?? path.join(root, 'ui', 'dist'));
const listed = Number(process.argv[3] ?? 15);

const html = readFileSync(path.join(dist, 'index.html'), 'utf8');
const attribute = (tag, name) => new RegExp(`\\s${name}\\s*=\\s*["']([^"']+)["']`, 'i').exec(tag)?.[1] ?? null;
const fromPage = (href) => path.resolve(dist, href.split(/[?#]/)[0]);

/** Files as they load: path → { bytes, gzip }. */
const sizes = new Map();
function size(file) {
  if (!sizes.has(file)) {
    const bytes = readFileSync(file);
    sizes.set(file, { bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length });
  }
  return sizes.get(file);
}

// Static: `import … from "./x.js"`, `import "./x.js"`, `export … from "./x.js"`
// (minified, so no spaces are needed around the quotes).
const STATIC_IMPORT = /(?:^|[;\n}])\s*(?:import|export)\s*(?:[\w$*{}\s,]+?\s*from\s*)?["'`](\.{1,2}\/[^"'`]+)["'`]/g;
const DYNAMIC_IMPORT = /\bimport\s*\(\s*["'`](\.{1,2}\/[^"'`]+)["'`]\s*\)/g;
// Vite lists the files a lazy chunk needs (its own imports, its CSS) in one
// array for its preload helper; they load with the lazy chunk, not at start.
const PRELOAD_LIST = /__vite__mapDeps\s*=\s*\([^)]*?m\.f\s*\|\|\s*\(m\.f\s*=\s*\[([^\]]*)\]/;
const WORKER_URL = /new\s+URL\s*\(\s*["'`]([^"'`]+\.js)["'`]\s*,\s*import\.meta\.url\s*\)/g;

const startup = new Set();
const lazyEntries = new Set();
const workerEntries = new Set();

function scan(file, into, followStatic) {
  if (into.has(file)) return;
  into.add(file);
  if (!file.endsWith('.js')) return;
  const text = readFileSync(file, 'utf8');
  const dir = path.dirname(file);
  for (const [, spec] of text.matchAll(STATIC_IMPORT)) {
    const target = path.resolve(dir, spec);
    if (existsSync(target)) followStatic(target);
  }
  for (const [, spec] of text.matchAll(DYNAMIC_IMPORT)) lazyEntries.add(path.resolve(dir, spec));
  const preloads = PRELOAD_LIST.exec(text);
  if (preloads) {
    for (const [, spec] of preloads[1].matchAll(/["'`]([^"'`]+)["'`]/g)) lazyEntries.add(path.resolve(dir, spec));
  }
  for (const [, spec] of text.matchAll(WORKER_URL)) {
    const target = path.resolve(dir, spec);
    if (existsSync(target)) workerEntries.add(target);
  }
}

const followStartup = (file) => scan(file, startup, followStartup);
for (const [tag] of html.matchAll(/<(?:script|link)\b[^>]*>/gi)) {
  const isScript = /^<script/i.test(tag);
  const rel = attribute(tag, 'rel');
  const href = isScript ? attribute(tag, 'src') : attribute(tag, 'href');
  if (!href || /^[a-z]+:/i.test(href)) continue;
  if (isScript || rel === 'modulepreload' || rel === 'stylesheet') followStartup(fromPage(href));
}

// Everything else a lazy or worker entry pulls in statically goes with it.
const workers = new Set();
const followWorker = (file) => !startup.has(file) && scan(file, workers, followWorker);
for (const file of workerEntries) followWorker(file);
const lazy = new Set();
const followLazy = (file) => !startup.has(file) && !workers.has(file) && scan(file, lazy, followLazy);
for (const file of [...lazyEntries]) if (existsSync(file)) followLazy(file);
// A lazy chunk's own dynamic imports were added while scanning it.
for (let grown = true; grown; ) {
  grown = false;
  for (const file of lazyEntries) {
    if (existsSync(file) && !lazy.has(file) && !startup.has(file) && !workers.has(file)) {
      followLazy(file);
      grown = true;
    }
  }
}

// Scripts and style sheets no path above reaches (none, in a sound build).
const assets = readdirSync(path.join(dist, 'assets')).map((name) => path.join(dist, 'assets', name));
const unreached = assets.filter((f) => /\.(js|css)$/.test(f) && !startup.has(f) && !lazy.has(f) && !workers.has(f));

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const total = (files) => {
  const list = [...files].map(size);
  return { count: list.length, bytes: list.reduce((s, x) => s + x.bytes, 0), gzip: list.reduce((s, x) => s + x.gzip, 0) };
};
const name = (file) => path.relative(dist, file);
const line = (label, files) => {
  const t = total(files);
  const js = total([...files].filter((f) => f.endsWith('.js')));
  const css = total([...files].filter((f) => f.endsWith('.css')));
  console.log(
    `${label.padEnd(28)} ${String(t.count).padStart(4)} files  ${kb(t.bytes).padStart(11)} raw  ${kb(t.gzip).padStart(10)} gzip` +
      `   (JS ${kb(js.bytes)} / ${kb(js.gzip)} gzip, CSS ${kb(css.bytes)} / ${kb(css.gzip)} gzip)`,
  );
};

console.log(`page: ${path.relative(process.cwd(), dist) || '.'}/index.html (gzip level 9, per file)`);
line('loaded at start-up', startup);
for (const file of startup) console.log(`    ${name(file).padEnd(48)} ${kb(size(file).bytes).padStart(11)} ${kb(size(file).gzip).padStart(10)}`);
line('workers (own scripts)', workers);
for (const file of workers) console.log(`    ${name(file).padEnd(48)} ${kb(size(file).bytes).padStart(11)} ${kb(size(file).gzip).padStart(10)}`);
line('lazy (loaded when needed)', lazy);
const largest = [...lazy].sort((a, b) => size(b).bytes - size(a).bytes).slice(0, listed);
console.log(`  largest ${largest.length} lazy chunks:`);
for (const file of largest) console.log(`    ${name(file).padEnd(48)} ${kb(size(file).bytes).padStart(11)} ${kb(size(file).gzip).padStart(10)}`);
if (unreached.length) line('not reached from the page', unreached);
