// Code colouring in the real window. Per run, each on a window of its own:
//   1. a ~1 MB document of prose only (headings and paragraphs, no code, no
//      formulas): process start → first screen shown;
//   2. the same headings and paragraphs with 500 fenced code blocks between
//      them (typescript, python, bash, json, rust, an unknown language and no
//      language at all; about 40 lines each): process start → first screen
//      shown, then first screen → every code block of a known language that
//      is in the viewport holds a coloured token (`span.shiki-token`), or
//      "never" within the timeout;
//   3. that document again, typing into a code block in the viewport as soon
//      as the first screen is shown (while colouring runs): keystroke → frame;
//   4. a small document holding one 300-line TypeScript block: shown, and
//      keystroke → frame typing into that block as soon as it is shown.
// The first screen is shown in the first frame in which the editor's last
// block holds the end marker (a large document draws its first screen and
// its last blocks first), seen from the page by a mutation observer. A
// keystroke's frame ends when the first timer after the next animation frame
// runs: the page's one thread has then drawn the change.
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/code-colouring.mjs [build-dir] [runs] [keys] [timeout s]
// e.g. node bench/code-colouring.mjs build 3 40 30
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { FRAME_PROBE, percentile } from './frame-probe.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const runs = Number(process.argv[3] ?? 3);
const keys = Number(process.argv[4] ?? 40);
const colourTimeoutMs = Number(process.argv[5] ?? 30) * 1000;
/** Pause between keystrokes: a brisk typist. */
const KEY_GAP_MS = 100;
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, startApp, waitFor, sleep, killLiveDrivers } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { mainWindow } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { writeSettings, PROSE, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { Key, Origin } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));
const { processStartMs } = await import(path.join(root, 'bench/readme-sample.mjs'));

const END_MARKER = 'Benchmark end marker paragraph.';
const KNOWN = ['typescript', 'python', 'bash', 'json', 'rust'];
/** The fence languages in turn: ten of twelve blocks are of a known language. */
const FENCES = ['typescript', 'python', 'bash', 'json', 'rust', 'typescript', 'python', 'nosuchlang', 'rust', 'json', '', 'bash'];
const TYPED = ' const total = items.length + offset * 2;';

// ---------------------------------------------------------------- documents

const WORDS = (
  'the reader keeps every block of text as it was written while the window shows what is near the viewport ' +
  'and a change in one place leaves the rest of the file alone so that saving writes back exactly what came in ' +
  'plus the few characters typed since notes on each section follow with a short summary of what changed'
).split(' ');

/** A paragraph of plain words, about `bytes` long; no Markdown syntax. */
function prose(seed, bytes) {
  const out = [];
  let length = 0;
  for (let i = 0; length < bytes; i += 1) {
    const word = WORDS[(seed * 7 + i * 13) % WORDS.length];
    out.push(i === 0 ? word[0].toUpperCase() + word.slice(1) : word);
    length += word.length + 1;
  }
  return `${out.join(' ')}.`;
}

/**
 * About `lines` lines of plausible code in `language`, different per `n`.
 * The first line names the block (`qvblock-<n>`), which tells the page
 * probe which generated block a drawn `pre` is.
 */
function code(language, n, lines) {
  const id = `qvblock-${n}`;
  const out = [];
  // Whole groups while they fit, then comment lines up to `lines`.
  const fill = (comment, group) => {
    for (let i = 0; out.length + group(i).length <= lines; i += 1) out.push(...group(i));
    while (out.length < lines) out.push(`${comment} ${id}, line ${out.length + 1}`);
  };
  switch (language) {
    case 'typescript':
      out.push(`// ${id}: totals per group`, `import { readFile } from 'node:fs/promises';`, '');
      fill('//', (i) => [
        `export interface Row${i} { id: number; name: string; tags: readonly string[] }`,
        `export async function load${i}(path: string, limit = ${n + i}): Promise<Row${i}[]> {`,
        `  const rows = JSON.parse(await readFile(path, 'utf8')) as Row${i}[];`,
        `  return rows.filter((row) => row.id % ${i + 2} === 0 && row.name !== "skip").slice(0, limit);`,
        '}',
      ]);
      break;
    case 'python':
      out.push(`# ${id}: totals per group`, 'from dataclasses import dataclass', '');
      fill('#', (i) => [
        '@dataclass',
        `class Row${i}:`,
        '    name: str',
        `    count: int = ${n + i}`,
        '',
        `def total_${i}(rows: list[Row${i}]) -> int:`,
        `    return sum(r.count for r in rows if r.name != "skip")  # group ${i}`,
      ]);
      break;
    case 'bash':
      out.push('#!/usr/bin/env bash', `# ${id}: build every package`, 'set -euo pipefail');
      fill('#', (i) => [
        `for dir in packages/*${i}/; do`,
        `  if [[ -f "$dir/package.json" ]]; then`,
        `    echo "building $dir (step ${n + i})"`,
        '    (cd "$dir" && npm run build --silent) || exit 1',
        '  fi',
        'done',
      ]);
      break;
    case 'json':
      // No comments in JSON: the name is a value, and entries fill the lines.
      out.push('{', `  "id": "${id}",`, '  "entries": [');
      for (let i = 0; out.length < lines - 3; i += 1) {
        out.push(`    { "name": "entry-${i}", "count": ${n * 3 + i}, "enabled": ${i % 2 === 0}, "ratio": ${(i / 7).toFixed(3)}, "tag": null },`);
      }
      out.push(`    { "name": "last", "count": ${n} }`, '  ]', '}');
      break;
    case 'rust':
      out.push(`// ${id}: totals per group`, 'use std::collections::HashMap;', '');
      fill('//', (i) => [
        `pub fn total_${i}(rows: &[(String, u32)]) -> HashMap<&str, u32> {`,
        '    let mut totals = HashMap::new();',
        `    for (name, count) in rows.iter().filter(|(_, c)| *c > ${(n % 10) + i}) {`,
        '        *totals.entry(name.as_str()).or_insert(0) += count;',
        '    }',
        '    totals',
        '}',
      ]);
      break;
    default:
      out.push(`; ${id}: a language the highlighter does not know`);
      fill(';', (i) => [`(define (step-${i} x) (if (> x ${n + i}) (* x 2) (+ x ${i})))`]);
  }
  return out.join('\n');
}

/**
 * `blocks` sections of a heading, a paragraph and a fenced code block
 * (`withCode`), or the heading and paragraph with a paragraph of the code
 * block's size in its place; closed by the end marker. Also the numbers of
 * the blocks whose fence names a known language.
 */
function sectionsDocument(blocks, withCode) {
  const parts = ['# Code colouring benchmark', prose(0, 300)];
  const known = [];
  for (let n = 0; n < blocks; n += 1) {
    const language = FENCES[n % FENCES.length];
    const body = code(language, n, 40);
    parts.push(`## Section ${n + 1}`, prose(n + 1, 300));
    if (withCode) {
      parts.push(`\`\`\`${language}\n${body}\n\`\`\``);
      if (KNOWN.includes(language)) known.push(n);
    } else {
      parts.push(prose(n + 7, body.length));
    }
  }
  parts.push(END_MARKER);
  return { text: `${parts.join('\n\n')}\n`, known };
}

function smallDocument() {
  const parts = ['# One long block', prose(1, 300), `\`\`\`typescript\n${code('typescript', 0, 300)}\n\`\`\``, prose(2, 200), END_MARKER];
  return { text: `${parts.join('\n\n')}\n`, known: [0] };
}

// ---------------------------------------------------------------- page probes

// Installed in the page as soon as scripts run there; answers the marks once
// the first screen is shown. `shownAt` is the wall-clock time of the first
// frame in which the editor's last block holds the marker. With `colour`,
// from then on every frame checks the code blocks in the editor's viewport:
// `colouredAt` is the first frame in which each block of a known language
// (by its `qvblock-<n>` line) holds a coloured token; `timedOut` is set when
// none came within the timeout.
const WATCH = `
  const [selector, marker, colour, known, timeoutMs] = arguments;
  if (window.__qvBench !== undefined) return window.__qvBench.shownAt !== null ? window.__qvBench : null;
  const marks = (window.__qvBench = { shownAt: null, colouredAt: null, timedOut: false, visibleKnown: 0, visibleColoured: 0, early: true });
  const knownBlocks = new Set(known);
  const shown = () => {
    const prose = document.querySelector(selector);
    return Boolean(prose && prose.lastElementChild && prose.lastElementChild.textContent.includes(marker));
  };
  const checkColour = () => {
    const prose = document.querySelector(selector);
    const area = prose.closest('[class*=qv-editor-area]') ?? document.documentElement;
    const view = area.getBoundingClientRect();
    let visible = 0;
    let coloured = 0;
    for (const pre of prose.querySelectorAll('pre')) {
      const box = pre.getBoundingClientRect();
      if (box.height === 0 || box.bottom <= view.top || box.top >= view.bottom) continue;
      const id = /qvblock-(\\d+)/.exec(pre.textContent);
      if (!id || !knownBlocks.has(Number(id[1]))) continue;
      visible += 1;
      if (pre.querySelector('span.shiki-token')) coloured += 1;
    }
    marks.visibleKnown = visible;
    marks.visibleColoured = coloured;
    if (coloured === visible) marks.colouredAt = Date.now();
    else if (Date.now() - marks.shownAt > timeoutMs) marks.timedOut = true;
    else requestAnimationFrame(checkColour);
  };
  const check = () => {
    if (!shown()) return;
    observer.disconnect();
    requestAnimationFrame(() => {
      marks.shownAt = Date.now();
      if (colour) checkColour();
    });
  };
  const observer = new MutationObserver(check);
  // Shown before the watch was set: the time is late, and says so.
  marks.early = !shown();
  observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  check();
  return null;`;

// Where to click to put the cursor at the end of a code block's second line:
// the first `pre` of a known language whose second line is in the viewport.
const SECOND_LINE = `
  const [selector, known] = arguments;
  const prose = document.querySelector(selector);
  const area = prose.closest('[class*=qv-editor-area]') ?? document.documentElement;
  const view = area.getBoundingClientRect();
  for (const pre of prose.querySelectorAll('pre')) {
    const id = /qvblock-(\\d+)/.exec(pre.textContent);
    if (!id || !known.includes(Number(id[1]))) continue;
    const box = pre.getBoundingClientRect();
    const style = getComputedStyle(pre);
    const line = parseFloat(style.lineHeight) || 20;
    const y = box.top + parseFloat(style.paddingTop) + line * 1.5;
    if (y > view.top + 4 && y < view.bottom - 4) return { x: Math.round(box.left + parseFloat(style.paddingLeft) + 8), y: Math.round(y), block: Number(id[1]) };
  }
  return null;`;

const CURSOR_IN_CODE = `
  const node = getSelection().anchorNode;
  const element = node && (node.nodeType === 1 ? node : node.parentElement);
  const pre = element && element.closest('pre');
  const id = pre && /qvblock-(\\d+)/.exec(pre.textContent);
  return id ? Number(id[1]) : null;`;

// ---------------------------------------------------------------- measuring

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
/**
 * Starts the window on `doc`, waits for the first screen, and then either
 * waits for the colouring (`colour`) or types into a code block (`type`).
 * The window is always closed before this returns.
 */
async function startOnce(doc, { colour = false, type = false } = {}) {
  const home = isolatedHome();
  const file = path.join(home.work, 'bench.md');
  writeFileSync(file, doc.text);
  writeSettings(home, QUIET_SETTINGS);
  const app = await startApp({ home, appArgs: [file] });
  const { driver } = app;
  try {
    const window = await waitFor(() => mainWindow(home), { timeoutMs: 60000, what: 'the main window' });
    const startedAt = processStartMs(window.pid);
    const watch = () => driver.executeScript(WATCH, PROSE, END_MARKER, colour, doc.known, colourTimeoutMs).catch(() => null);
    const marks = await waitFor(watch, { timeoutMs: 120000, what: 'the document in the editor' }).catch(async (error) => {
      const state = await driver
        .executeScript(
          `const prose = document.querySelector(arguments[0]);
           return { marks: window.__qvBench ?? null, title: document.title, blocks: prose ? prose.childElementCount : null,
                    last: prose && prose.lastElementChild ? prose.lastElementChild.textContent.slice(-200) : null };`,
          PROSE,
        )
        .catch((e) => String(e));
      error.message += `\npage: ${JSON.stringify(state)}\napp output (tail):\n${app.output.text.trim().slice(-3000)}`;
      throw error;
    });
    const result = { shownMs: marks.shownAt - startedAt, late: !marks.early };
    if (colour) {
      const done = await waitFor(
        () => driver.executeScript('const m = window.__qvBench; return m.colouredAt !== null || m.timedOut ? m : null;'),
        { timeoutMs: colourTimeoutMs + 60000, what: 'colouring or its timeout' },
      );
      result.colouredMs = done.colouredAt === null ? null : done.colouredAt - done.shownAt;
      result.visible = `${done.visibleColoured} of ${done.visibleKnown}`;
    }
    if (type) {
      // Each WebDriver command waits for the page, which is still reading
      // the rest of the file: as few as can be before the first key.
      const at = await driver.executeScript(`${FRAME_PROBE}\n${SECOND_LINE}`, PROSE, doc.known);
      if (!at) throw new Error('no code block of a known language in the viewport');
      await driver.actions().move({ origin: Origin.VIEWPORT, x: at.x, y: at.y }).click().sendKeys(Key.END).perform();
      result.typingFromShownMs = Date.now() - marks.shownAt;
      for (let i = 0; i < keys; i += 1) {
        await driver.actions().sendKeys(TYPED[i % TYPED.length]).perform();
        await sleep(KEY_GAP_MS);
      }
      await sleep(1000);
      const inBlock = await driver.executeScript(CURSOR_IN_CODE);
      if (inBlock !== at.block) throw new Error(`the keys went to ${inBlock === null ? 'no code block' : `block ${inBlock}`}, not block ${at.block}`);
      result.frames = await driver.executeScript('return window.__qvFrames');
    }
    return result;
  } finally {
    await app.close();
  }
}

const frameFigure = (frames) =>
  frames.length === 0 ? 'no frames' : `${Math.round(percentile(frames, 50))} / ${Math.round(percentile(frames, 95))} / ${Math.round(Math.max(...frames))} ms`;

process.on('SIGINT', () => {
  killLiveDrivers();
  process.exit(130);
});

const plain = sectionsDocument(500, false);
const coded = sectionsDocument(500, true);
const small = smallDocument();
console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(`prose only: ${Buffer.byteLength(plain.text)} bytes; with code: ${Buffer.byteLength(coded.text)} bytes, 500 code blocks, ${coded.known.length} of a known language`);
console.log(`small: ${Buffer.byteLength(small.text)} bytes, one 300-line typescript block; ${runs} runs, ${keys} keys ${KEY_GAP_MS} ms apart, colouring timeout ${colourTimeoutMs / 1000} s`);

const seen = { plain: [], coded: [], colour: [], typing: [], small: [] };
const typedFrames = [];
const smallFrames = [];
for (let i = 0; i < runs; i += 1) {
  let p, c, t, s;
  try {
    p = await startOnce(plain);
    c = await startOnce(coded, { colour: true });
    t = await startOnce(coded, { type: true });
    s = await startOnce(small, { type: true });
  } catch (error) {
    // One failed start costs its run, not the others.
    console.log(`  run ${i + 1} failed: ${error.message}`);
    continue;
  }
  seen.plain.push(p.shownMs);
  seen.coded.push(c.shownMs, t.shownMs);
  seen.colour.push(c.colouredMs);
  seen.small.push(s.shownMs);
  typedFrames.push(...t.frames);
  smallFrames.push(...s.frames);
  console.log(
    `  run ${i + 1}: prose shown ${p.shownMs} ms; code shown ${c.shownMs} / ${t.shownMs} ms, ` +
      `coloured ${c.colouredMs === null ? 'never' : `${c.colouredMs} ms`} later (${c.visible} visible blocks coloured); ` +
      `typing in code from ${t.typingFromShownMs} ms after shown: ${frameFigure(t.frames)}; ` +
      `small shown ${s.shownMs} ms, typing from ${s.typingFromShownMs} ms after shown: ${frameFigure(s.frames)}` +
      Object.entries({ prose: p, 'code (colouring)': c, 'code (typing)': t, small: s })
        .filter(([, r]) => r.late)
        .map(([name]) => `; ${name} was shown before the watch was set (its time is late)`)
        .join(''),
  );
}

if (seen.plain.length === 0) {
  console.log('no run completed');
  process.exit(1);
}
const colourTimes = seen.colour.filter((x) => x !== null);
const colourFigure =
  colourTimes.length === seen.colour.length ? `${median(colourTimes)} ms` : colourTimes.length === 0 ? `never (${colourTimeoutMs / 1000} s)` : `${median(colourTimes)} ms in ${colourTimes.length} of ${seen.colour.length} runs, never in the others`;
console.log(`\nmedians over ${seen.plain.length} runs (keystroke frames pooled over the runs: p50 / p95 / max)`);
console.log('| document | process start → first screen | first screen → visible code coloured | keystroke → frame, typing in code |');
console.log('|---|---|---|---|');
console.log(`| ~1 MB prose, no code or formulas | ${median(seen.plain)} ms | — | — |`);
console.log(`| ~1 MB, 500 code blocks | ${median(seen.coded)} ms | ${colourFigure} | ${frameFigure(typedFrames)} |`);
console.log(`| small, one 300-line typescript block | ${median(seen.small)} ms | — | ${frameFigure(smallFrames)} |`);
process.exit(0);
