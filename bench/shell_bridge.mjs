// Window shell figures on the real window (run under a display or xvfb-run):
//   1. process start → the page's first bridge command (median of runs),
//   2. bridge round trip of a small command from the page (median of many),
//   3. read_file / write_file from the page for 1 MB and 32 MB of text.
// Usage: xvfb-run -a node bench/shell_bridge.mjs [build-dir]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
const { isolatedHome, startApp, invokeFromPage } = await import(path.join(root, 'ui/e2e/harness.mjs'));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

async function firstCommandOnce() {
  const home = isolatedHome();
  const started = Date.now();
  const child = spawn(process.env.QUIREVALE_BINARY, [], {
    env: { ...process.env, ...home.env, QUIREVALE_TRACE_STARTUP: '1', NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const at = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no first command:\n${text}`)), 60000);
    child.stderr.on('data', (d) => {
      text += d;
      const match = /first-command \S+ at (\d+)/.exec(text);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
  });
  child.kill('SIGTERM');
  await new Promise((r) => child.once('exit', r));
  rmSync(home.root, { recursive: true, force: true });
  return at - started;
}

console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
const startRuns = [];
for (let i = 0; i < 7; i += 1) startRuns.push(await firstCommandOnce());
console.log(`process start → first page command: median ${median(startRuns)} ms (runs: ${startRuns.join(', ')})`);

const app = await startApp();
try {
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 600000 });
  // The page's clock is coarse (whole milliseconds), so calls are timed in
  // batches of 100 and the per-call figure is the batch time divided by 100.
  const roundTrip = await driver.executeAsyncScript(`const done = arguments[0];
    (async () => {
      const invoke = window.__quirevaleAutomation.invoke;
      for (let i = 0; i < 100; i++) await invoke('file_exists', { path: '/' });
      const batches = [];
      for (let b = 0; b < 30; b++) {
        const t = performance.now();
        for (let i = 0; i < 100; i++) await invoke('file_exists', { path: '/' });
        batches.push((performance.now() - t) / 100);
      }
      batches.sort((a, b) => a - b);
      done({ median: batches[15], best: batches[0], worst: batches[29] });
    })().catch((e) => done({ error: String(e) }));`);
  if (roundTrip.error) throw new Error(roundTrip.error);
  console.log(
    `bridge round trip (file_exists from the page, 30 batches of 100): median ${roundTrip.median.toFixed(3)} ms ` +
      `per call (best batch ${roundTrip.best.toFixed(3)}, worst ${roundTrip.worst.toFixed(3)})`,
  );

  const work = mkdtempSync(path.join(os.tmpdir(), 'qv-bench-'));
  for (const mb of [1, 32]) {
    const file = path.join(work, `big-${mb}.md`);
    const result = await driver.executeAsyncScript(
      `const [file, mb, done] = arguments;
       (async () => {
         const invoke = window.__quirevaleAutomation.invoke;
         const line = '- 列表项 with some **Markdown** text and 中文内容 to fill the line\\n';
         const text = line.repeat(Math.ceil((mb * 1048576) / new TextEncoder().encode(line).length));
         const writes = [], reads = [];
         for (let i = 0; i < 5; i++) {
           let t = performance.now(); await invoke('write_file', { path: file, content: text });
           writes.push(performance.now() - t);
           t = performance.now(); const back = await invoke('read_file', { path: file });
           reads.push(performance.now() - t);
           if (back.length !== text.length) throw new Error('read back differs');
         }
         const med = (xs) => xs.sort((a, b) => a - b)[2];
         done({ bytes: new TextEncoder().encode(text).length, write: med(writes), read: med(reads) });
       })().catch((e) => done({ error: String(e) }));`,
      file,
      mb,
    );
    if (result.error) throw new Error(result.error);
    const mib = result.bytes / 1048576;
    console.log(
      `${mb} MB from the page: write_file ${result.write.toFixed(1)} ms (${(mib / (result.write / 1000)).toFixed(0)} MiB/s), ` +
        `read_file ${result.read.toFixed(1)} ms (${(mib / (result.read / 1000)).toFixed(0)} MiB/s)`,
    );
  }
  rmSync(work, { recursive: true, force: true });
} finally {
  await app.close();
}
