// The real window, per document size and compositing policy:
//   process start → the document's first screen and last block drawn;
//   process start → the whole file read (no unread text left), and → the
//   status bar's count shown (final: it is counted once the read is done);
//   the longest frame between the first screen and the whole file read;
//   keystroke → the frame that shows it (p50 / p95), typing at the top, in a
//   paragraph in the middle, and at the end (Ctrl+End);
//   the longest frame while scrolling from the top to the bottom, a screen a
//   frame; the web process's resident memory at the end.
// A keystroke's frame ends when the first timer after the next animation
// frame runs: the page's one thread has then drawn the change.
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/keystroke-frame.mjs [build-dir] [keys] [sizes in KB] [policies]
// e.g. node bench/keystroke-frame.mjs build 30 50,200,1024 always,never
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { percentile, typedFrames } from './frame-probe.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const keys = Number(process.argv[3] ?? 30);
const sizesKb = (process.argv[4] ?? '50,200,1024').split(',').map(Number);
const policies = (process.argv[5] ?? 'always,never').split(',');
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, startApp, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { mainWindow } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { writeSettings, PROSE, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { By, Key } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));
const { readmeSample, processStartMs } = await import(path.join(root, 'bench/readme-sample.mjs'));

const END_MARKER = 'Benchmark end marker paragraph.';

const SHOWN = `
  const prose = document.querySelector(arguments[0]);
  const last = prose && prose.lastElementChild;
  return Boolean(last && last.textContent.includes(arguments[1]));`;

// From the first screen until no unread text is left: the longest frame, and
// when (epoch ms) the reading and the count ended.
const LOADING_PROBE = `
  window.__qvLoading = { longest: 0, readAt: null, countedAt: null };
  const probe = window.__qvLoading;
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    probe.longest = Math.max(probe.longest, now - last);
    last = now;
    const epoch = performance.timeOrigin + now;
    if (probe.readAt === null && !document.querySelector('.qv-unread-source')) probe.readAt = epoch;
    if (probe.countedAt === null && /[1-9][0-9]* 块/.test(document.querySelector('[class*=qv-status]')?.textContent ?? '')) probe.countedAt = epoch;
    if (probe.readAt === null || probe.countedAt === null) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// The editor's scrolling area, and the drawn top-level block at its middle.
const AREA = `document.querySelector(arguments[0]).closest('[class*=qv-editor-area]')`;
const BLOCK_AT_MIDDLE = `
  const area = ${AREA};
  const box = area.getBoundingClientRect();
  for (let dy = 0; dy < box.height / 2; dy += 20) {
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2 + dy);
    const block = hit && hit.closest(arguments[0] + ' > :not(.qv-deferred-blocks):not(.qv-unread-source)');
    if (block) return block;
  }
  return null;`;

// Scrolls from the top to the bottom a screen per frame, for at most two
// minutes; answers the longest frame, and how far it got when time ran out.
const SCROLL_THROUGH = `
  const done = arguments[arguments.length - 1];
  const area = ${AREA};
  area.scrollTop = 0;
  const until = performance.now() + 120000;
  let last = performance.now();
  let longest = 0;
  const step = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    const reached = (area.scrollTop + area.clientHeight) / area.scrollHeight;
    if (reached >= 0.999) return done(Math.round(longest) + ' ms');
    if (now > until) return done(Math.round(longest) + ' ms (' + Math.round(reached * 100) + '% in 120 s)');
    area.scrollTop += area.clientHeight;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(() => { last = performance.now(); requestAnimationFrame(step); });`;

/** Resident memory of the window's web process, in MB. */
function webProcessMb(windowPid) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (parent !== windowPid || !name.startsWith('WebKitWebProc')) continue;
    const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${entry}/status`, 'utf8'));
    return rss ? Math.round(Number(rss[1]) / 1024) : null;
  }
  return null;
}

async function typeKeys(driver) {
  const frames = await typedFrames(driver, keys);
  return `${Math.round(percentile(frames, 50))} / ${Math.round(percentile(frames, 95))}`;
}

async function measure(sizeKb, policy) {
  const home = isolatedHome();
  const file = path.join(home.work, 'bench.md');
  writeFileSync(file, readmeSample(sizeKb * 1024, END_MARKER).text);
  writeSettings(home, QUIET_SETTINGS);
  const app = await startApp({ home, appArgs: [file], extraEnv: { QUIREVALE_HARDWARE_ACCELERATION: policy } });
  const { driver } = app;
  // Scrolling through a large file draws all of it, a step at a time.
  await driver.manage().setTimeouts({ script: 900000 });
  try {
    const window = await waitFor(() => mainWindow(home), { timeoutMs: 60000, what: 'the main window' });
    const startedAt = processStartMs(window.pid);
    await waitFor(() => driver.executeScript(SHOWN, PROSE, END_MARKER), {
      timeoutMs: 900000,
      what: 'the document in the editor',
    });
    const shownMs = Date.now() - startedAt;
    await driver.executeScript(LOADING_PROBE);
    await sleep(2000);
    await driver.findElement(By.css(`${PROSE} > :first-child`)).click();
    const top = await typeKeys(driver);
    await driver.executeScript(`const area = ${AREA}; area.scrollTop = (area.scrollHeight - area.clientHeight) / 2;`, PROSE);
    await sleep(2000);
    const middleBlock = await driver.executeScript(BLOCK_AT_MIDDLE, PROSE);
    let middle = 'no block at the middle';
    if (middleBlock) {
      await middleBlock.click();
      middle = await typeKeys(driver);
    }
    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
    await sleep(1000);
    const end = await typeKeys(driver);
    const loading = await waitFor(
      () => driver.executeScript('const p = window.__qvLoading; return p.readAt !== null && p.countedAt !== null ? p : null;'),
      { timeoutMs: 900000, what: 'the whole file read and counted' },
    );
    const readMs = Math.round(loading.readAt - startedAt);
    const countedMs = Math.round(loading.countedAt - startedAt);
    const loadingFrameMs = Math.round(loading.longest);
    const scrollMs = await driver.executeAsyncScript(SCROLL_THROUGH, PROSE);
    return { shownMs, readMs, countedMs, loadingFrameMs, top, middle, end, scrollMs, memoryMb: webProcessMb(window.pid) };
  } finally {
    await app.close();
  }
}

console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(`| size | compositing | start → shown | → all read | → count shown | longest frame while reading | keystroke → frame p50 / p95, ms (${keys} keys): top | middle | end | longest frame scrolling top → bottom | web process memory |`);
console.log('|---|---|---|---|---|---|---|---|---|---|---|');
for (const sizeKb of sizesKb) {
  for (const policy of policies) {
    const r = await measure(sizeKb, policy);
    console.log(
      `| ${sizeKb} KB | ${policy} | ${r.shownMs} ms | ${r.readMs} ms | ${r.countedMs} ms | ${r.loadingFrameMs} ms | ${r.top} | ${r.middle} | ${r.end} | ${r.scrollMs} | ${r.memoryMb} MB |`,
    );
  }
}
process.exit(0);
