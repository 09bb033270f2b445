// Reader benchmark: markdownToDocument against remark's whole-document parse,
// the conversion overhead, and documentStats after a one-block edit.
//
//   node --expose-gc bench/codec-read.bench.mjs            (1 MB and 10 MB; whole parse at 1 MB only)
//   RUNS=5 node --expose-gc bench/codec-read.bench.mjs --whole-10mb
//
// Figures are medians of RUNS runs (default 3) in CPU time of this process
// (user + system), which a busy machine disturbs far less than wall time; wall
// time is shown beside. The TypeScript sources load through Vite's SSR loader.
// Each contender keeps only a summary of its result, and with --expose-gc the
// heap is collected before each measurement, so no run pays for the garbage of
// the one before it.
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), '..', 'ui');
const require = createRequire(join(uiRoot, 'package.json'));
const { createServer } = await import(pathToFileURL(require.resolve('vite')).href);

const server = await createServer({
  root: uiRoot,
  logLevel: 'error',
  server: { middlewareMode: true, hmr: false, ws: false },
  appType: 'custom',
});
const codec = await server.ssrLoadModule('/codec/index.ts');
const processor = await server.ssrLoadModule('/codec/read/markdownProcessor.ts');
const pieces = await server.ssrLoadModule('/codec/read/chunkedParse.ts');
const corpus = await server.ssrLoadModule('/codec/tests/markdownCorpus.ts');

const runs = Number(process.env.RUNS ?? 3);
const files = corpus.corpusFiles();

function measure(fn) {
  globalThis.gc?.();
  const cpu = process.cpuUsage();
  const wall = performance.now();
  const value = fn();
  const used = process.cpuUsage(cpu);
  return { cpu: (used.user + used.system) / 1000, wall: performance.now() - wall, value };
}

/** Runs each named function `count` times, interleaved, and returns their medians. */
function compare(named, count) {
  const samples = Object.fromEntries(Object.keys(named).map((k) => [k, []]));
  const values = {};
  for (let i = 0; i < count; i++) {
    for (const [name, fn] of Object.entries(named)) {
      const r = measure(fn);
      samples[name].push(r);
      values[name] = r.value;
    }
  }
  const medians = {};
  for (const [name, list] of Object.entries(samples)) {
    const cpu = list.map((r) => r.cpu).sort((a, b) => a - b);
    const wall = list.map((r) => r.wall).sort((a, b) => a - b);
    medians[name] = { cpu: cpu[Math.floor(cpu.length / 2)], wall: wall[Math.floor(wall.length / 2)], value: values[name] };
  }
  return medians;
}

const fmt = (ms) => (ms >= 1000 ? (ms / 1000).toFixed(2) + ' s' : ms.toFixed(1) + ' ms');
const show = (label, m) => console.log(`${label.padEnd(40)} cpu ${fmt(m.cpu).padStart(9)}   wall ${fmt(m.wall).padStart(9)}`);

function summary(result) {
  return { blocks: result.doc.content.length, diagnostics: result.diagnostics.length };
}

function editOneBlock(text, mark) {
  // Change one word of a paragraph near the middle.
  const at = text.indexOf(' the ', Math.floor(text.length / 2));
  return text.slice(0, at) + ` ${mark} ` + text.slice(at + 5);
}

console.log(`node ${process.version}, ${files.length} Markdown files from ui/node_modules, RUNS=${runs}`);
for (const [label, size, measureWhole] of [
  ['1 MB', 1 << 20, true],
  ['10 MB', 10 << 20, process.argv.includes('--whole-10mb')],
]) {
  const text = corpus.corpusDocument(size, files);
  const count = size > 1 << 20 ? 1 : runs;
  console.log(`\n== ${label}: ${text.length} UTF-16 code units`);
  const named = {
    read: () => summary(codec.markdownToDocument(text)),
    parse: () => pieces.readInPieces(text, pieces.DEFAULT_PIECE_LENGTH, () => null).length,
  };
  if (measureWhole) named.whole = () => processor.parseMarkdownTree(text).children.length;
  const m = compare(named, measureWhole && size > 1 << 20 ? 1 : count);
  show('markdownToDocument', m.read);
  console.log(`${''.padEnd(40)} ${m.read.value.blocks} blocks, ${m.read.value.diagnostics} diagnostics`);
  show('  its parsing in pieces (trees dropped)', m.parse);
  console.log(`  conversion overhead: markdownToDocument / its parsing = ${(m.read.cpu / m.parse.cpu).toFixed(2)}x (cpu)`);
  if (m.whole) {
    show('remark whole-document parse', m.whole);
    console.log(`  markdownToDocument is ${(m.whole.cpu / m.read.cpu).toFixed(2)}x faster (cpu), ${(m.whole.wall / m.read.wall).toFixed(2)}x (wall)`);
  } else {
    console.log('remark whole-document parse              not measured at this size (minutes); pass --whole-10mb');
  }

  const fresh = measure(() => codec.documentStats(text + '\n\nfresh'));
  const edits = [];
  for (let i = 0; i < count; i++) edits.push(measure(() => codec.documentStats(editOneBlock(text, 'EDIT' + i))));
  edits.sort((a, b) => a.cpu - b.cpu);
  show('documentStats, nothing cached', fresh);
  show('documentStats after a one-block edit', edits[Math.floor(edits.length / 2)]);
  console.log(`  ${JSON.stringify(edits[0].value)}`);
}

await server.close();
