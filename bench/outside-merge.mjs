// Another program rewrites one paragraph of a large open document, several
// times, in the real window. For each write: the file written → the new
// paragraph shown (the watcher's settling, the read, the block-by-block
// plan in the document worker and the one transaction), and the longest
// frame in between (the page's thread busy).
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/outside-merge.mjs [build-dir] [size in KB] [writes]
// e.g. node bench/outside-merge.mjs build 1024 6
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const sizeKb = Number(process.argv[3] ?? 1024);
const writes = Number(process.argv[4] ?? 6);
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { PROSE } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { openReadWhole } = await import(path.join(root, 'bench/document-window.mjs'));
const { readmeSample } = await import(path.join(root, 'bench/readme-sample.mjs'));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Until the paragraph with `marker` is in the editor: when (wall clock) it
// came, and the longest frame since the probe started.
const MERGE_PROBE = `
  const [selector, marker] = arguments;
  const probe = (window.__qvMerge = { shownAt: null, longest: 0 });
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    probe.longest = Math.max(probe.longest, now - last);
    last = now;
    if (document.querySelector(selector).textContent.includes(marker)) probe.shownAt = Date.now();
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

const home = isolatedHome();
const file = path.join(home.work, 'large.md');
const { text } = readmeSample(sizeKb * 1024, 'Benchmark end marker paragraph.');
const paragraphs = Array.from({ length: writes + 1 }, (_, i) => `Paragraph ${i} of the benchmark.`);
let current = `# Large\n\n${paragraphs.join('\n\n')}\n\n${text}`;
writeFileSync(file, current);
const app = await openReadWhole(home, file);
const { driver } = app;
const rows = [];
try {
  await sleep(5000);
  for (let i = 1; i <= writes; i += 1) {
    const marker = `Rewritten by another program, round ${i}.`;
    await driver.executeScript(MERGE_PROBE, PROSE, marker);
    current = current.replace(`Paragraph ${i} of the benchmark.`, marker);
    const writtenAt = Date.now();
    writeFileSync(file, current);
    const probe = await waitFor(() => driver.executeScript('const p = window.__qvMerge; return p.shownAt !== null ? p : null'), {
      timeoutMs: 60000,
      what: `write ${i} shown`,
    });
    rows.push({ shown: probe.shownAt - writtenAt, longest: probe.longest });
    await sleep(1500);
  }
  const undoable = await driver.executeScript('return document.querySelector(arguments[0]).textContent.includes("Paragraph 1 of the benchmark.")', PROSE);
  if (undoable) throw new Error('the first rewrite is missing');
} finally {
  await app.close();
}
const figure = (key) => `${Math.round(median(rows.map((r) => r[key])))} / ${Math.round(Math.max(...rows.map((r) => r[key])))} ms`;
console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log('| document | writes | file written → block shown, median / max | longest frame meanwhile, median / max |');
console.log('|---|---|---|---|');
console.log(`| ${Math.round(Buffer.byteLength(current) / 1024)} KB | ${writes} | ${figure('shown')} | ${figure('longest')} |`);
process.exit(0);
