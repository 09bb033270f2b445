// Keystroke latency in the real window with a 1 MiB document, while the
// journal of unsaved edits is idle and while it is being written.
//
// The journal is written a second after the editor's push, so typing faster
// than that never writes it; a keystroke can only meet a journal write when
// it ends a pause. The bench types two series into the same window:
//   idle:    keys 500 ms apart (the journal's timer is reset by every push),
//   writing: keys 1,200–1,400 ms apart, so each lands while the journal of
//            the pause before it is being handed to the host and written.
// For each key: the driver's send → the page's keydown, and keydown → the
// next frame after the editor took the key.
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/journal-keystrokes.mjs [build-dir] [keys]
import { statSync, writeFileSync, readdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const keys = Number(process.argv[3] ?? 15);
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, startApp, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { writeSettings, PROSE, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { By, Key } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));

const END_MARKER = 'Benchmark end marker paragraph.';
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function documentOfSize(bytes) {
  const section = '## 第 N 节\n\nQuirevale 把每个块的原文保留下来：未改动的块原样写回。Lorem ipsum dolor sit amet, **bold** and `code`.\n\n';
  return `${section.repeat(Math.ceil(bytes / Buffer.byteLength(section)))}${END_MARKER}\n`;
}

// keydown time, then the first animation frame after the editor's DOM changed.
const PROBE = `
  const probe = (window.__qvKey = { keyAt: null, frameAt: null });
  addEventListener('keydown', () => {
    probe.keyAt = Date.now();
    requestAnimationFrame(() => requestAnimationFrame(() => (probe.frameAt = Date.now())));
  }, { capture: true, once: true });`;

async function series(driver, gapsMs) {
  const deliver = [];
  const frame = [];
  for (const gap of gapsMs) {
    await sleep(gap);
    await driver.executeScript(PROBE);
    const sentAt = Date.now();
    await driver.actions().sendKeys('x').perform();
    const probe = await waitFor(
      () => driver.executeScript('return window.__qvKey.frameAt !== null ? window.__qvKey : null'),
      { timeoutMs: 60000, what: 'the key in the page' },
    );
    deliver.push(probe.keyAt - sentAt);
    frame.push(probe.frameAt - probe.keyAt);
  }
  return { deliver, frame };
}

const home = isolatedHome();
const file = path.join(home.work, 'bench.md');
const text = documentOfSize(1024 * 1024);
writeFileSync(file, text);
writeSettings(home, QUIET_SETTINGS);
const journals = path.join(home.env.XDG_DATA_HOME, 'top.brightfield.quirevale', 'journals');
const app = await startApp({ home, appArgs: [file] });
try {
  const { driver } = app;
  await waitFor(
    () =>
      driver.executeScript(
        'const p = document.querySelector(arguments[0]); return Boolean(p && p.lastElementChild && p.lastElementChild.textContent.includes(arguments[1]));',
        PROSE,
        END_MARKER,
      ),
    { timeoutMs: 300000, what: 'the document in the editor' },
  );
  await sleep(3000);
  const last = await driver.findElement(By.css(`${PROSE} > p:last-child`));
  await last.click();
  await driver.actions().sendKeys(Key.END).perform();
  // The first key makes the document dirty; the series follow it.
  await driver.actions().sendKeys('x').perform();
  const idle = await series(driver, Array.from({ length: keys }, () => 500));
  const writesBefore = [];
  const writing = await series(
    driver,
    Array.from({ length: keys }, (_, i) => 1200 + Math.round((200 * i) / Math.max(1, keys - 1))),
  );
  for (const name of readdirSync(journals)) if (name.endsWith('.json')) writesBefore.push(statSync(path.join(journals, name)).size);
  console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  console.log(`document: ${Buffer.byteLength(text)} bytes; journal on disk after the run: ${writesBefore.join(', ')} bytes`);
  const line = (name, s) =>
    console.log(
      `| ${name} | ${median(s.deliver)} (${Math.min(...s.deliver)}–${Math.max(...s.deliver)}) | ${median(s.frame)} (${Math.min(...s.frame)}–${Math.max(...s.frame)}) |`,
    );
  console.log(`| ${keys} keys each | send → keydown, ms median (range) | keydown → frame, ms median (range) |`);
  console.log('|---|---|---|');
  line('journal idle (keys 500 ms apart)', idle);
  line('journal being written (keys 1.2–1.4 s apart)', writing);
} finally {
  await app.close();
}
process.exit(0);
