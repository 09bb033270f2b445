// HTML export in the real window: a document of about 1 MB with 50 diagrams
// and 200 formulas (150 inline, 50 displayed) is exported through the
// toolbar's export menu and the native save picker, several times in a row.
// Measured per export: the picker closed → the notice "已导出 HTML：…" shown
// (composing the page in the window, drawing the diagrams, typesetting the
// formulas as MathML, writing the file). The first export draws every
// diagram (a large document leaves most undrawn in the editor) and fills the
// render cache; the later ones take the drawings from the cache.
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/export-html.mjs [build-dir] [exports]
import { statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.env.QUIREVALE_BINARY ??= path.join(path.resolve(process.argv[2] ?? path.join(root, 'build')), 'quirevale');
const exports = Number(process.argv[3] ?? 4);
const { By } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));
const { isolatedHome, startApp, waitFor, killLiveDrivers } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { waitForMainWindow } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { writeSettings, waitForEditorText, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { answerFileChooser, waitForWindow, waitForNoWindow } = await import(path.join(root, 'ui/e2e/nativeWindows.mjs'));

const END_MARKER = 'Benchmark end marker paragraph.';
const DIAGRAMS = 50;
const FORMULAS = 200;
const TARGET_BYTES = 1024 * 1024;

const flowchart = (n) => `graph TD\n  A${n}[Start ${n}] --> B${n}{Ready?}\n  B${n} -->|yes| C${n}[Ship]\n  B${n} -->|no| D${n}[Fix]\n  D${n} --> B${n}`;
const paragraph = (n) =>
  `Paragraph ${n} of the export sample carries ordinary prose with **strong words**, *emphasis*, \`inline code\` ` +
  `and a [link](https://example.org/${n}) so that the page has the usual mix of marks to write. `.repeat(3).trim();

/** About `TARGET_BYTES` of Markdown: sections of prose, every so often a diagram, formulas spread through. */
function benchDocument() {
  const blocks = ['# Export benchmark'];
  let bytes = 0;
  let diagrams = 0;
  let formulas = 0;
  const sections = 400;
  for (let n = 0; n < sections; n += 1) {
    const parts = [`## Section ${n}`, paragraph(n)];
    if (formulas < FORMULAS && n % 2 === 0) {
      if (formulas % 4 === 3) parts.push(`$$\n\\sum_{k=1}^{${n + 2}} k^2 = \\frac{n(n+1)(2n+1)}{6} + ${n}\n$$`);
      else parts.push(`The area is $A_{${n}} = \\pi r^2 + ${n}$ for this section.`);
      formulas += 1;
    }
    if (diagrams < DIAGRAMS && n % 8 === 4) {
      parts.push('```mermaid\n' + flowchart(n) + '\n```');
      diagrams += 1;
    }
    parts.push(`- item one of ${n}\n- item two of ${n}`, `| a | b |\n|---|---|\n| ${n} | x |`);
    const section = parts.join('\n\n');
    blocks.push(section);
    bytes += section.length + 2;
  }
  while (bytes < TARGET_BYTES) {
    const filler = paragraph(bytes);
    blocks.push(filler);
    bytes += filler.length + 2;
  }
  blocks.push(END_MARKER);
  return { text: `${blocks.join('\n\n')}\n`, diagrams, formulas };
}

// Marks, in the page, when the notice first reads as a finished export.
const WATCH_NOTICE = `
  window.__qvExportDone = null;
  const seen = () => {
    const notice = document.querySelector('[data-testid="notice"]');
    if (notice && notice.textContent.includes('已导出 HTML：')) {
      window.__qvExportDone = { at: Date.now(), text: notice.textContent.trim() };
      observer.disconnect();
    }
  };
  document.querySelector('[data-testid="notice"] button')?.click();
  const observer = new MutationObserver(seen);
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
};

process.on('SIGINT', () => {
  killLiveDrivers();
  process.exit(130);
});

const { text, diagrams, formulas } = benchDocument();
console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(`document: ${(Buffer.byteLength(text) / 1024).toFixed(0)} KB, ${diagrams} diagrams, ${formulas} formulas; ${exports} exports`);
const home = isolatedHome();
const file = path.join(home.work, 'bench.md');
writeFileSync(file, text);
writeSettings(home, QUIET_SETTINGS);
const app = await startApp({ home, appArgs: [file] });
const times = [];
try {
  const { driver } = app;
  await waitForMainWindow(home);
  await waitForEditorText(driver, END_MARKER, 'the document in the editor', 120000);
  for (let i = 1; i <= exports; i += 1) {
    const target = path.join(home.work, `export-${i}.html`);
    await driver.executeScript(WATCH_NOTICE);
    await driver.findElement(By.css('[data-testid="export-menu-button"]')).click();
    await driver.findElement(By.css('[data-testid="export-html"]')).click();
    const picker = await waitForWindow('导出 HTML');
    await answerFileChooser(picker, target);
    await waitForNoWindow('导出 HTML');
    const closedAt = Date.now();
    const done = await waitFor(() => driver.executeScript('return window.__qvExportDone'), {
      timeoutMs: 300000,
      what: 'the export notice',
    });
    const ms = done.at - closedAt;
    times.push(ms);
    console.log(`  export ${i}${i === 1 ? ' (diagrams drawn)' : ' (diagrams from the cache)'}: ${ms} ms; ${done.text}; file ${(statSync(target).size / 1024).toFixed(0)} KB`);
  }
} finally {
  await app.close();
}
console.log('\n| measurement | value |\n|---|---|');
console.log(`| first export, picker closed → notice (50 diagrams drawn) | ${times[0]} ms |`);
console.log(`| later exports, picker closed → notice (drawings from the cache), median of ${times.length - 1} | ${median(times.slice(1))} ms |`);
