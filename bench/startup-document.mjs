// The real window with a 1 MB Markdown file given on the command line:
//   1. process start → the whole document shown in the editor (per run, median),
//   2. keystroke → the dirty mark "● " in the window title, in that document
//      (median of several keystrokes, each after a save made the title clean).
// Run under a display (xvfb-run) with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/startup-document.mjs [build-dir] [runs] [keystrokes]
// With BENCH_LF=1 every CR LF of the sample becomes LF (several READMEs mix
// both), to tell costs that come from mixed line endings apart.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const runs = Number(process.argv[3] ?? 5);
const keystrokes = Number(process.argv[4] ?? 9);
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, startApp, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { mainWindow, nativeTitle, waitForNativeTitle } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { pressCtrl, writeSettings, PROSE, PRODUCT, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { By, Key } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));
const { readmeSample, processStartMs } = await import(path.join(root, 'bench/readme-sample.mjs'));

const TARGET_BYTES = 1024 * 1024;
const END_MARKER = 'Benchmark end marker paragraph.';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** About 1 MB of README text; with BENCH_LF=1 every CR LF becomes LF (several READMEs mix both). */
function benchmarkDocument() {
  const { text, files } = readmeSample(TARGET_BYTES, END_MARKER);
  return { text: process.env.BENCH_LF === '1' ? text.replace(/\r\n/g, '\n') : text, files };
}

// Installed in the page as soon as scripts run there: notes the wall-clock
// times at which the window title first names the file (the session has read
// it), the frame first exists, and the first frame is drawn in which the
// editor's last block holds the marker (the document is shown).
const WATCH_FOR_DOCUMENT = `
  const [selector, marker, stem] = arguments;
  if (window.__qvStartup !== undefined) return window.__qvStartup.shownAt ? window.__qvStartup : null;
  const marks = (window.__qvStartup = { titleAt: null, frameAt: null, shownAt: null, early: true });
  const shown = () => {
    const prose = document.querySelector(selector);
    return Boolean(prose && prose.lastElementChild && prose.lastElementChild.textContent.includes(marker));
  };
  const check = () => {
    const now = Date.now();
    if (marks.titleAt === null && document.title.includes(stem)) marks.titleAt = now;
    if (marks.frameAt === null && document.querySelector('[data-testid="frame"]')) marks.frameAt = now;
    if (shown()) {
      observer.disconnect();
      requestAnimationFrame(() => (marks.shownAt = Date.now()));
    }
  };
  const observer = new MutationObserver(check);
  if (shown()) {
    marks.early = false;
    marks.shownAt = Date.now();
    return marks;
  }
  check();
  observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  return null;`;

async function startupOnce(document, keepOpen) {
  const home = isolatedHome();
  const file = path.join(home.work, 'bench.md');
  writeFileSync(file, document);
  writeSettings(home, QUIET_SETTINGS);
  const app = await startApp({ home, appArgs: [file] });
  try {
    const window = await waitFor(() => mainWindow(home), { timeoutMs: 60000, what: 'the main window' });
    const startedAt = processStartMs(window.pid);
    let shown = null;
    await waitFor(
      async () => {
        shown = await app.driver.executeScript(WATCH_FOR_DOCUMENT, PROSE, END_MARKER, 'bench').catch(() => null);
        return shown;
      },
      { timeoutMs: 300000, what: 'the document in the editor' },
    );
    const navigationStart = await app.driver.executeScript('return Math.round(performance.timeOrigin)');
    const since = (at) => (at === null ? null : at - startedAt);
    const figures = {
      total: shown.shownAt - startedAt,
      toPage: navigationStart - startedAt,
      toTitle: since(shown.titleAt),
      toFrame: since(shown.frameAt),
      early: shown.early,
    };
    if (!keepOpen) {
      await app.close();
      return { figures };
    }
    return { figures, app, home, window };
  } catch (error) {
    await app.close();
    throw error;
  }
}

/** Lines of `xprop -spy` on the window's title, each with the time it arrived. */
function spyOnTitle(windowId) {
  const seen = [];
  const child = spawn('xprop', ['-id', String(windowId), '-spy', '-notype', '_NET_WM_NAME'], {
    env: { ...process.env, LANG: 'C.UTF-8' },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let buffered = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const at = Date.now();
    buffered += chunk;
    const lines = buffered.split('\n');
    buffered = lines.pop();
    for (const line of lines) seen.push({ at, line });
  });
  return { seen, stop: () => child.kill('SIGTERM') };
}

// Page-side clocks for one keystroke: the keydown, the moment the page sets
// the dirty mark in document.title (the same step that asks the window for its
// title), and the first timer that runs after it, i.e. how long the page's one
// thread stays busy after the push.
const PAGE_KEY_PROBE = `
  const probe = (window.__qvProbe = { keyAt: null, titleAt: null, freeAt: null });
  addEventListener('keydown', () => { if (probe.keyAt === null) probe.keyAt = Date.now(); }, { capture: true, once: true });
  if (!window.__qvTitleHooked) {
    window.__qvTitleHooked = true;
    const own = Object.getOwnPropertyDescriptor(Document.prototype, 'title');
    Object.defineProperty(document, 'title', {
      configurable: true,
      get() { return own.get.call(this); },
      set(value) {
        own.set.call(this, value);
        const current = window.__qvProbe;
        if (current && current.titleAt === null && String(value).startsWith('● ')) {
          current.titleAt = Date.now();
          setTimeout(() => (current.freeAt = Date.now()), 0);
        }
      },
    });
  }`;

async function keystrokeLatencies({ app, home, window }) {
  const { driver } = app;
  const stem = 'bench';
  const clean = `${stem} — ${PRODUCT}`;
  const last = await driver.findElement(By.css(`${PROSE} > p:last-child`));
  await last.click();
  await driver.actions().sendKeys(Key.END).perform();
  const spy = spyOnTitle(window.id);
  const nativeMs = [];
  const pageMs = [];
  const busyMs = [];
  try {
    for (let i = 0; i < keystrokes; i += 1) {
      if (nativeTitle(home) !== clean) {
        await pressCtrl(driver, 's');
        await waitForNativeTitle(home, clean, 120000);
      }
      await sleep(1500);
      await driver.executeScript(PAGE_KEY_PROBE);
      const from = spy.seen.length;
      const sentAt = Date.now();
      await driver.actions().sendKeys('x').perform();
      const mark = await waitFor(() => spy.seen.slice(from).find((entry) => entry.line.includes('"● ')), {
        timeoutMs: 60000,
        what: 'the dirty mark in the native title',
      });
      nativeMs.push(mark.at - sentAt);
      const probe = await waitFor(
        () => driver.executeScript('return window.__qvProbe.freeAt !== null ? window.__qvProbe : null'),
        { timeoutMs: 120000, what: 'the page probe' },
      );
      pageMs.push(probe.titleAt - probe.keyAt);
      busyMs.push(probe.freeAt - probe.titleAt);
    }
  } finally {
    spy.stop();
  }
  return { nativeMs, pageMs, busyMs };
}

const { text, files } = benchmarkDocument();
const blocks = text.split(/\n{2,}/).length;
console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
const crlf = (text.match(/\r\n/g) ?? []).length;
console.log(`document: ${Buffer.byteLength(text)} bytes, ~${blocks} paragraphs of text from ${files} README files, ${crlf} CR LF line ends`);

const startups = [];
let kept = null;
for (let i = 0; i < runs; i += 1) {
  const outcome = await startupOnce(text, i === runs - 1);
  startups.push(outcome.figures);
  console.log(
    `  run ${i + 1}: process start → document shown ${outcome.figures.total} ms ` +
      `(page navigation at ${outcome.figures.toPage} ms, title names the file at ${outcome.figures.toTitle} ms, ` +
      `frame at ${outcome.figures.toFrame} ms${outcome.figures.early ? '' : '; shown before the watch was set'})`,
  );
  if (outcome.app) kept = outcome;
}
console.log(`process start → 1 MB document shown: median ${median(startups.map((s) => s.total))} ms over ${runs} runs`);

try {
  const { nativeMs, pageMs, busyMs } = await keystrokeLatencies(kept);
  console.log(`keystroke → "● " in the native title: median ${median(nativeMs)} ms (${nativeMs.join(', ')})`);
  console.log(`  page side, keydown → title set: median ${median(pageMs)} ms (${pageMs.join(', ')})`);
  console.log(`  page busy after the title is set: median ${median(busyMs)} ms (${busyMs.join(', ')})`);
} finally {
  await kept.app.close();
}
process.exit(0);
