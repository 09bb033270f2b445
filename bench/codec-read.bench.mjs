// Reader benchmark: markdownToDocument against remark's whole-document parse,
// the conversion overhead, and documentStats after a one-block edit.
//
//   node bench/codec-read.bench.mjs [--whole-10mb]
//
// The TypeScript sources are loaded through Vite's SSR loader from ui/.
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), '..', 'ui');
const require = createRequire(join(uiRoot, 'package.json'));
const { createServer } = await import(pathToFileURL(require.resolve('vite')).href);

const server = await createServer({ root: uiRoot, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom' });
const codec = await server.ssrLoadModule('/codec/index.ts');
const processor = await server.ssrLoadModule('/codec/read/markdownProcessor.ts');
const pieces = await server.ssrLoadModule('/codec/read/chunkedParse.ts');
const corpus = await server.ssrLoadModule('/codec/tests/markdownCorpus.ts');

const runs = Number(process.env.RUNS ?? 3);
const files = corpus.corpusFiles();

function time(fn) {
  const start = performance.now();
  const value = fn();
  return { ms: performance.now() - start, value };
}

function median(fn, count = runs) {
  const times = [];
  let value;
  for (let i = 0; i < count; i++) {
    const r = time(fn);
    times.push(r.ms);
    value = r.value;
  }
  times.sort((a, b) => a - b);
  return { ms: times[Math.floor(times.length / 2)], value };
}

const fmt = (ms) => (ms >= 1000 ? (ms / 1000).toFixed(2) + ' s' : ms.toFixed(1) + ' ms');

function editOneBlock(text) {
  // Change one word in a paragraph near the middle.
  const middle = Math.floor(text.length / 2);
  const at = text.indexOf(' the ', middle);
  return text.slice(0, at) + ' THE ' + text.slice(at + 5);
}

for (const [label, size, measureWhole] of [
  ['1 MB', 1 << 20, true],
  ['10 MB', 10 << 20, process.argv.includes('--whole-10mb')],
]) {
  const text = corpus.corpusDocument(size, files);
  console.log(`\n== ${label}: ${text.length} code units, ${files.length} corpus files`);
  const read = median(() => codec.markdownToDocument(text), label === '1 MB' ? runs : 1);
  console.log(`markdownToDocument              ${fmt(read.ms)}  (${read.value.doc.content.length} blocks, ${read.value.diagnostics.length} diagnostics)`);
  const parseOnly = median(() => pieces.parseInPieces(text), label === '1 MB' ? runs : 1);
  console.log(`  of which parsing in pieces    ${fmt(parseOnly.ms)}`);
  console.log(`  conversion overhead           ${(read.ms / parseOnly.ms).toFixed(2)}x of its parsing`);
  if (measureWhole) {
    const whole = median(() => processor.parseMarkdownTree(text), 1);
    console.log(`remark whole-document parse     ${fmt(whole.ms)}  (${whole.value.children.length} top-level nodes)`);
    console.log(`  speed-up                      ${(whole.ms / read.ms).toFixed(2)}x`);
  } else {
    console.log('remark whole-document parse     not measured (takes minutes at this size; pass --whole-10mb)');
  }
  const fresh = time(() => codec.documentStats(text));
  const edited = editOneBlock(text);
  const again = median(() => codec.documentStats(editOneBlock(text) === edited ? edited : edited), 1);
  const back = time(() => codec.documentStats(text));
  console.log(`documentStats fresh             ${fmt(fresh.ms)}  ${JSON.stringify(fresh.value)}`);
  console.log(`documentStats after 1-block edit ${fmt(again.ms)}  (then back: ${fmt(back.ms)})`);
}

await server.close();
