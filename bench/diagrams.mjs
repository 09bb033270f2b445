// Diagrams in the real window, each measurement on a window of its own:
//   1. one small flowchart on a fresh HOME: first screen → drawn (the diagram
//      library loaded and run in the page), then the same file on that HOME
//      again: first screen → drawn from the render cache;
//   2. a document of 50 diagrams between paragraphs, and the same document
//      with each diagram replaced by a paragraph of its source: process start
//      → first screen, and for the diagrams first screen → every card in the
//      viewport drawn.
// The first screen is the first frame in which the editor's last block holds
// the end marker, seen from the page by a mutation observer.
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/diagrams.mjs [build-dir] [runs]
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.env.QUIREVALE_BINARY ??= path.join(path.resolve(process.argv[2] ?? path.join(root, 'build')), 'quirevale');
const runs = Number(process.argv[3] ?? 3);
const { isolatedHome, startApp, waitFor, killLiveDrivers } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { mainWindow } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { writeSettings, PROSE, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { processStartMs } = await import(path.join(root, 'bench/readme-sample.mjs'));

const END_MARKER = 'Benchmark end marker paragraph.';

function flowchart(n) {
  return `graph TD\n  A${n}[Start ${n}] --> B${n}{Ready?}\n  B${n} -->|yes| C${n}[Ship]\n  B${n} -->|no| D${n}[Fix]\n  D${n} --> B${n}`;
}

function diagramDocument(count, asDiagrams) {
  const blocks = ['# Diagrams'];
  for (let n = 0; n < count; n += 1) {
    blocks.push(`Paragraph ${n} before the diagram, with a few words to read.`);
    blocks.push(asDiagrams ? '```mermaid\n' + flowchart(n) + '\n```' : flowchart(n).replace(/\n/g, ' '));
  }
  blocks.push(END_MARKER);
  return `${blocks.join('\n\n')}\n`;
}

// Marks `shownAt` (epoch ms) in the first frame showing the end marker, then
// `drawnAt` in the first frame in which every diagram card in the viewport
// holds its drawing.
const WATCH = `
  const [selector, marker] = arguments;
  if (window.__qvBench !== undefined) return window.__qvBench.drawnAt !== null ? window.__qvBench : null;
  const marks = (window.__qvBench = { shownAt: null, drawnAt: null, cards: 0 });
  const prose = () => document.querySelector(selector);
  const drawn = () => {
    const area = prose().closest('[class*=qv-editor-area]') ?? document.documentElement;
    const view = area.getBoundingClientRect();
    const cards = [...prose().querySelectorAll('[data-testid="mermaid-block"]')].filter((card) => {
      const box = card.getBoundingClientRect();
      return box.height > 0 && box.bottom > view.top && box.top < view.bottom;
    });
    marks.cards = cards.length;
    return cards.every((card) => card.querySelector('[data-testid="mermaid-render"] svg'));
  };
  const watchDrawing = () => (drawn() ? (marks.drawnAt = Date.now()) : requestAnimationFrame(watchDrawing));
  const check = () => {
    const last = prose()?.lastElementChild;
    if (!last || !last.textContent.includes(marker)) return;
    observer.disconnect();
    requestAnimationFrame(() => {
      marks.shownAt = Date.now();
      watchDrawing();
    });
  };
  const observer = new MutationObserver(check);
  observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  check();
  return null;`;

async function startOnce(text, { home = isolatedHome(), keepHome = false } = {}) {
  const file = path.join(home.work, 'bench.md');
  writeFileSync(file, text);
  writeSettings(home, QUIET_SETTINGS);
  const app = await startApp({ home, appArgs: [file] });
  try {
    const window = await waitFor(() => mainWindow(home), { timeoutMs: 60000, what: 'the main window' });
    const startedAt = processStartMs(window.pid);
    const marks = await waitFor(() => app.driver.executeScript(WATCH, PROSE, END_MARKER).catch(() => null), {
      timeoutMs: 120000,
      what: 'the document shown and its visible diagrams drawn',
    });
    return { home, shownMs: marks.shownAt - startedAt, drawnMs: marks.drawnAt - marks.shownAt, cards: marks.cards };
  } finally {
    await app.close({ keepHome });
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
};

process.on('SIGINT', () => {
  killLiveDrivers();
  process.exit(130);
});

console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}; ${runs} runs`);
const one = diagramDocument(1, true);
const fifty = diagramDocument(50, true);
const fiftyAsText = diagramDocument(50, false);
const seen = { first: [], cached: [], fifty: [], fiftyDrawn: [], text: [] };
for (let i = 0; i < runs; i += 1) {
  const first = await startOnce(one, { keepHome: true });
  const cached = await startOnce(one, { home: first.home });
  const many = await startOnce(fifty);
  const plain = await startOnce(fiftyAsText);
  seen.first.push(first.drawnMs);
  seen.cached.push(cached.drawnMs);
  seen.fifty.push(many.shownMs);
  seen.fiftyDrawn.push(many.drawnMs);
  seen.text.push(plain.shownMs);
  console.log(
    `  run ${i + 1}: one flowchart drawn ${first.drawnMs} ms after shown, from the cache ${cached.drawnMs} ms; ` +
      `50 diagrams shown ${many.shownMs} ms, ${many.cards} visible drawn ${many.drawnMs} ms later; as text shown ${plain.shownMs} ms`,
  );
}
console.log('\nmedians');
console.log('| measurement | median |\n|---|---|');
console.log(`| one small flowchart, first screen → drawn in the page | ${median(seen.first)} ms |`);
console.log(`| the same, opened again: first screen → drawn from the cache | ${median(seen.cached)} ms |`);
console.log(`| 50 diagrams: process start → first screen | ${median(seen.fifty)} ms |`);
console.log(`| 50 diagrams: first screen → visible cards drawn | ${median(seen.fiftyDrawn)} ms |`);
console.log(`| the same document with the diagrams as text: process start → first screen | ${median(seen.text)} ms |`);
