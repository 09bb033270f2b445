// The real window, per document size and compositing policy:
//   process start → the document's last block drawn, and
//   keystroke → the frame that shows it (p50 / p95), typing at the top.
// A keystroke's frame ends when the first timer after the next animation
// frame runs: the page's one thread has then drawn the change.
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/keystroke-frame.mjs [build-dir] [keys] [sizes in KB] [policies]
// e.g. node bench/keystroke-frame.mjs build 30 50,200,1024 always,never
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const keys = Number(process.argv[3] ?? 30);
const sizesKb = (process.argv[4] ?? '50,200,1024').split(',').map(Number);
const policies = (process.argv[5] ?? 'always,never').split(',');
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, startApp, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { mainWindow } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { writeSettings, PROSE } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { By } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));
const { readmeSample, processStartMs } = await import(path.join(root, 'bench/readme-sample.mjs'));

const END_MARKER = 'Benchmark end marker paragraph.';

const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};

const SHOWN = `
  const prose = document.querySelector(arguments[0]);
  const last = prose && prose.lastElementChild;
  return Boolean(last && last.textContent.includes(arguments[1]));`;

const FRAME_PROBE = `
  window.__qvFrames = [];
  addEventListener('keydown', () => {
    const from = performance.now();
    requestAnimationFrame(() => setTimeout(() => window.__qvFrames.push(performance.now() - from), 0));
  }, { capture: true });`;

async function measure(sizeKb, policy) {
  const home = isolatedHome();
  const file = path.join(home.work, 'bench.md');
  writeFileSync(file, readmeSample(sizeKb * 1024, END_MARKER).text);
  writeSettings(home, { autosave: { enabled: false, intervalMs: 30000 } });
  const app = await startApp({ home, appArgs: [file], extraEnv: { QUIREVALE_HARDWARE_ACCELERATION: policy } });
  try {
    const window = await waitFor(() => mainWindow(home), { timeoutMs: 60000, what: 'the main window' });
    const startedAt = processStartMs(window.pid);
    await waitFor(() => app.driver.executeScript(SHOWN, PROSE, END_MARKER), {
      timeoutMs: 600000,
      what: 'the document in the editor',
    });
    const shownMs = Date.now() - startedAt;
    await sleep(2000);
    await app.driver.findElement(By.css(`${PROSE} > :first-child`)).click();
    await app.driver.executeScript(FRAME_PROBE);
    for (let i = 0; i < keys; i += 1) {
      await app.driver.actions().sendKeys('x').perform();
      await sleep(150);
    }
    await sleep(1000);
    const frames = await app.driver.executeScript('return window.__qvFrames');
    return { shownMs, p50: percentile(frames, 50), p95: percentile(frames, 95), count: frames.length };
  } finally {
    await app.close();
  }
}

console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log('| size | compositing | start → shown | keystroke → frame p50 / p95 (keys) |');
console.log('|---|---|---|---|');
for (const sizeKb of sizesKb) {
  for (const policy of policies) {
    const r = await measure(sizeKb, policy);
    const f = (ms) => `${Math.round(ms)} ms`;
    console.log(`| ${sizeKb} KB | ${policy} | ${f(r.shownMs)} | ${f(r.p50)} / ${f(r.p95)} (${r.count}) |`);
  }
}
process.exit(0);
