// Start-up of the real window, step by step: process start → host `main` →
// GTK → window and web view → web process → navigation → page resources →
// the bundle evaluated → first bridge command → first document shown.
// Each run starts build/quirevale with a Markdown file on its command line and
// QUIREVALE_TRACE_STARTUP=1, which makes the host (and, through a handler that
// exists only then, the page) write every step with its wall-clock time;
// the figure per step is its time since the benchmark spawned the process.
// No WebDriver: the process runs as a user would start it.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/startup-steps.mjs [build-dirs] [runs] [sizes]
// build-dirs: one folder holding `quirevale`, or several separated by commas,
// whose runs then take turns (so a changing load on the machine hits each
// alike); sizes: comma-separated kilobytes, default "50,1024".
// Every size's runs share one HOME, as a user's starts do (caches that the
// libraries keep there are warm after the first run, which is left out of
// the medians); with BENCH_FRESH_HOME=1 each run gets a new HOME and counts.
import { spawn } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const binaries = (process.argv[2] ?? path.join(root, 'build')).split(',').map((dir) => path.join(path.resolve(dir), 'quirevale'));
const runs = Number(process.argv[3] ?? 9);
const sizes = (process.argv[4] ?? '50,1024').split(',').map(Number);
const { isolatedHome } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { writeSettings, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { readmeSample } = await import(path.join(root, 'bench/readme-sample.mjs'));

const LAST_STEP = 'document-shown';
// Spans that group the steps: [label, from step (null: the spawn), to step].
const PHASES = [
  ['spawn → host main (loading the libraries)', null, 'main'],
  ['host main → load requested (GTK, web context, window, view)', 'main', 'load-requested'],
  ['load requested → load started (the web process starts)', 'load-requested', 'load-started'],
  ['load started → bundle evaluated (page, script, styles)', 'load-started', 'page-modules-evaluated'],
  ['bundle evaluated → first bridge command', 'page-modules-evaluated', 'first-command get_app_dirs'],
  ['first bridge command → window frame created', 'first-command get_app_dirs', 'frame-created'],
  ['window frame created → document shown', 'frame-created', LAST_STEP],
];
const TRACE_LINE = /^\[quirevale\] startup (.+) at (\d+)$/;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** Hashed bundle names differ between page builds; the step keeps the stem. */
const stepName = (step) => step.replace(/-[A-Za-z0-9_]{8}\.(js|css)$/, '.$1');

/** One start: the steps in the order first seen, each with ms since spawn. */
async function startOnce(binary, file, home) {
  const spawnedAt = Date.now();
  const child = spawn(binary, [file], {
    env: { ...process.env, ...home.env, QUIREVALE_TRACE_STARTUP: '1', NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const steps = new Map();
  try {
    await new Promise((resolve, reject) => {
      let buffered = '';
      const timer = setTimeout(() => reject(new Error(`no "${LAST_STEP}" within 120 s:\n${buffered}`)), 120000);
      child.once('exit', (code) => reject(new Error(`the window ended (${code}) before "${LAST_STEP}"`)));
      child.stderr.setEncoding('utf8');
      child.stderr.on('data', (chunk) => {
        buffered += chunk;
        const lines = buffered.split('\n');
        buffered = lines.pop();
        for (const line of lines) {
          const match = TRACE_LINE.exec(line.trim());
          if (!match) continue;
          const step = stepName(match[1]);
          if (!steps.has(step)) steps.set(step, Number(match[2]) - spawnedAt);
          if (step === LAST_STEP) {
            clearTimeout(timer);
            resolve();
          }
        }
      });
    });
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => (child.exitCode === null && child.signalCode === null ? child.once('exit', r) : r()));
  }
  return steps;
}

/** Prints one binary's steps: median time since spawn, and the median of each run's time since the step before. */
function report(all) {
  const names = [...new Set(all.flatMap((steps) => [...steps.keys()]))];
  const rows = names
    .map((name) => {
      const times = all.map((steps) => steps.get(name)).filter((t) => t !== undefined);
      return { name, at: median(times), seen: times.length };
    })
    .sort((a, b) => a.at - b.at);
  console.log(`  ${'step'.padEnd(44)} ${'at'.padStart(6)}  ${'step took'.padStart(9)}`);
  rows.forEach((row, i) => {
    const previous = rows[i - 1]?.name;
    const took = previous
      ? median(all.filter((s) => s.has(row.name) && s.has(previous)).map((s) => s.get(row.name) - s.get(previous)))
      : row.at;
    const note = row.seen === all.length ? '' : ` (in ${row.seen} of ${all.length} runs)`;
    console.log(`  ${row.name.padEnd(44)} ${String(Math.round(row.at)).padStart(6)}  ${String(Math.round(took)).padStart(9)}${note}`);
  });
  console.log(`  ${LAST_STEP} per run: ${all.map((steps) => steps.get(LAST_STEP)).join(', ')}`);
  console.log('  phases (median of each run\'s span):');
  for (const [label, from, to] of PHASES) {
    const spans = all.filter((s) => s.has(to) && (from === null || s.has(from))).map((s) => s.get(to) - (from === null ? 0 : s.get(from)));
    console.log(`    ${label.padEnd(58)} ${String(Math.round(median(spans))).padStart(6)}`);
  }
}

console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
const fresh = process.env.BENCH_FRESH_HOME === '1';
for (const kb of sizes) {
  const { text } = readmeSample(kb * 1024, 'Benchmark end marker paragraph.');
  const all = binaries.map(() => []);
  let home = null;
  for (let i = fresh ? 0 : -1; i < runs; i += 1) {
    for (const [b, binary] of binaries.entries()) {
      if (home === null || fresh) {
        if (home) rmSync(home.root, { recursive: true, force: true });
        home = isolatedHome();
        writeSettings(home, QUIET_SETTINGS);
      }
      const file = path.join(home.work, 'bench.md');
      writeFileSync(file, text);
      const steps = await startOnce(binary, file, home);
      if (i >= 0) all[b].push(steps);
    }
  }
  rmSync(home.root, { recursive: true, force: true });
  for (const [b, binary] of binaries.entries()) {
    console.log(
      `\n${binary}: ${Buffer.byteLength(text)} bytes (${kb} KB), ${runs} runs, ` +
        `${fresh ? 'a new HOME each' : 'one HOME, warmed by a first run'}; ms since spawn`,
    );
    report(all[b]);
  }
}
process.exit(0);
