// The change marks of a large committed document, in the real window: one
// of the paragraphs at the top is edited and the file saved with Ctrl+S, the
// next paragraph each time. For each save: Ctrl+S → the mark beside the
// edited block drawn, and the longest frame in between (the page's thread
// busy). The same saves of the same file outside any repository, where no
// comparison runs, give the longest frame of a save alone.
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/change-marks.mjs [build-dir] [size in KB] [saves]
// e.g. node bench/change-marks.mjs build 1024 6
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const sizeKb = Number(process.argv[3] ?? 1024);
const saves = Number(process.argv[4] ?? 6);
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { PROSE } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { openReadWhole } = await import(path.join(root, 'bench/document-window.mjs'));
const { By, Key } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));
const { readmeSample } = await import(path.join(root, 'bench/readme-sample.mjs'));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function git(cwd, ...args) {
  const run = spawnSync('git', ['-c', 'user.name=Bench', '-c', 'user.email=bench@example.com', ...args], { cwd, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`git ${args.join(' ')}: ${run.stderr}`);
  return run.stdout;
}

// From Ctrl+S until a mark stands beside the edited paragraph (or, outside a
// repository, for a while): when (page ms) the key went down and the mark
// came, and the longest frame in between.
const SAVE_PROBE = `
  const [selector, index, watchMs] = arguments;
  const edited = document.querySelector(selector).children[index];
  const probe = (window.__qvMarks = { pressedAt: null, markedAt: null, over: false, longest: 0 });
  addEventListener('keydown', (event) => {
    if (event.key === 's' && event.ctrlKey && probe.pressedAt === null) probe.pressedAt = performance.now();
  }, { capture: true });
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    if (probe.pressedAt !== null) probe.longest = Math.max(probe.longest, now - last);
    last = now;
    if (edited.classList.contains('qv-change')) probe.markedAt = now;
    else if (probe.pressedAt !== null && now - probe.pressedAt > watchMs) probe.over = true;
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

/** Opens the document (committed in a repository, or not) and saves it `saves` times; one row per save. */
async function measureSaves(inRepository) {
  const home = isolatedHome();
  const file = path.join(home.work, 'large.md');
  const { text } = readmeSample(sizeKb * 1024, 'Benchmark end marker paragraph.');
  const paragraphs = Array.from({ length: saves }, (_, i) => `Paragraph ${i} of the benchmark.`);
  writeFileSync(file, `# Large\n\n${paragraphs.join('\n\n')}\n\n${text}`);
  if (inRepository) {
    git(home.work, 'init', '-q');
    git(home.work, 'add', 'large.md');
    git(home.work, 'commit', '-q', '-m', 'large');
  }
  const app = await openReadWhole(home, file);
  const { driver } = app;
  const rows = [];
  try {
    // The comparison made on opening, which reads the committed text, is over by then.
    await sleep(10000);
    for (let i = 0; i < saves; i += 1) {
      await driver.findElement(By.css(`${PROSE} > :nth-child(${i + 2})`)).click();
      await driver.actions().sendKeys(Key.END, ' edited').perform();
      await sleep(500);
      await driver.executeScript(SAVE_PROBE, PROSE, i + 1, inRepository ? 60000 : 1500);
      await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
      const probe = await waitFor(
        () => driver.executeScript('const p = window.__qvMarks; return p.markedAt !== null || p.over ? p : null'),
        { timeoutMs: 70000, what: `the end of save ${i + 1}` },
      );
      if (inRepository && probe.markedAt === null) throw new Error(`no mark after save ${i + 1}`);
      rows.push({ marked: probe.markedAt - probe.pressedAt, longest: probe.longest });
      await sleep(1000);
    }
    const marks = await driver.executeScript('return document.querySelectorAll(arguments[0] + " > .qv-change").length', PROSE);
    if (marks !== (inRepository ? saves : 0)) throw new Error(`expected ${inRepository ? saves : 0} marks, found ${marks}`);
  } finally {
    await app.close();
  }
  return { rows, bytes: Buffer.byteLength(text) };
}

const marked = await measureSaves(true);
const alone = await measureSaves(false);
const figure = (rows, key) => `${Math.round(median(rows.map((r) => r[key])))} / ${Math.round(Math.max(...rows.map((r) => r[key])))} ms`;
console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(`| document | saves | Ctrl+S → mark drawn, median / max | longest frame from Ctrl+S, median / max | same, outside a repository (no comparison) |`);
console.log('|---|---|---|---|---|');
console.log(`| ${Math.round(marked.bytes / 1024)} KB | ${saves} | ${figure(marked.rows, 'marked')} | ${figure(marked.rows, 'longest')} | ${figure(alone.rows, 'longest')} |`);
process.exit(0);
