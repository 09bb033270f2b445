// Find in a large document, in the real window:
//   the last keystroke of the query typed into the find bar → its count
//   shown (the search waits for a pause of typing, 150 ms, then searches
//   the whole document, blocks not drawn included);
//   keystroke → the frame that shows it (p50 / p95, and the longest), typing
//   in a paragraph near the top while the bar is open on a word with about
//   5,000 matches, and the same with the bar closed;
//   replace all of the 5,000 → the count showing "无结果".
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/find.mjs [build-dir] [keys] [size in KB]
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { percentile, typedFrames } from './frame-probe.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const keys = Number(process.argv[3] ?? 30);
const sizeKb = Number(process.argv[4] ?? 1024);
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, startApp, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { writeSettings, PROSE, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { By, Key } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));

const WORD = 'lantern';
const FIRST = 'Opening paragraph of the find benchmark.';
const LAST = 'Closing paragraph of the find benchmark.';

/** About `bytes` of sections, `WORD` twice in each of about 400 bytes: headings, paragraphs, lists, tables, code. */
function document(bytes) {
  const sections = [`# Find benchmark\n\n${FIRST}`];
  let matches = 0;
  for (let i = 0; sections.join('\n\n').length < bytes; i += 1) {
    sections.push(
      `## Section ${i}\n\nA paragraph of section ${i} with a ${WORD} in it, *emphasis*, **strong** text and words that run on for a while.\n\n` +
        `Another paragraph, plain, about the weather, the long road north, the river and the old gate beside the door of house ${i}, and the hills behind.\n\n` +
        `- item ${i} holds a lamp\n- item two\n\n| key | value |\n|-----|-------|\n| ${i} | ${WORD} |\n\n` +
        '```sh\necho section ' + i + '\n```',
    );
    matches += 2;
  }
  sections.push(LAST);
  return { text: `${sections.join('\n\n')}\n`, matches };
}

// The time from the last keydown in the find field to the first frame that
// shows the count ending in "/ N".
const COUNT_PROBE = `
  const expected = arguments[0];
  window.__qvCount = { lastKey: 0, shownAt: null };
  const probe = window.__qvCount;
  addEventListener('keydown', () => { probe.lastKey = performance.now(); probe.shownAt = null; }, { capture: true });
  const tick = () => {
    const text = document.querySelector('[data-testid="find-count"]')?.textContent.trim() ?? '';
    if (probe.lastKey && probe.shownAt === null && text.endsWith('/ ' + expected)) probe.shownAt = performance.now();
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

async function typeKeys(driver) {
  const frames = await typedFrames(driver, keys);
  return `${Math.round(percentile(frames, 50))} / ${Math.round(percentile(frames, 95))} ms (longest ${Math.round(Math.max(...frames))} ms)`;
}

const countText = (driver) => driver.executeScript(`return document.querySelector('[data-testid="find-count"]')?.textContent.trim() ?? null`);

const home = isolatedHome();
const file = path.join(home.work, 'find.md');
const { text, matches } = document(sizeKb * 1024);
writeFileSync(file, text);
writeSettings(home, QUIET_SETTINGS);
const app = await startApp({ home, appArgs: [file] });
const { driver } = app;
try {
  await waitFor(() => driver.executeScript(`return Boolean(document.querySelector(arguments[0])?.lastElementChild?.textContent.includes(arguments[1])) && !document.querySelector('.qv-unread-source')`, PROSE, LAST), {
    timeoutMs: 300000,
    what: 'the whole document read',
  });
  await sleep(2000);
  const firstParagraph = await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[contains(., '${FIRST}')]`));
  await firstParagraph.click();
  await driver.actions().sendKeys(Key.END).perform();
  const closed = await typeKeys(driver);

  await driver.executeScript(COUNT_PROBE, matches);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
  await waitFor(() => driver.executeScript(`return document.activeElement?.dataset.testid === 'find-query'`), { what: 'the find field' });
  await driver.actions().sendKeys(WORD).perform();
  await waitFor(async () => (await countText(driver))?.endsWith(`/ ${matches}`), { timeoutMs: 30000, what: `the count of ${matches}` });
  const probe = await driver.executeScript('return window.__qvCount');
  const toCount = Math.round(probe.shownAt - probe.lastKey);

  await firstParagraph.click();
  await driver.actions().sendKeys(Key.END).perform();
  const open = await typeKeys(driver);
  const drawn = await driver.executeScript(`return document.querySelectorAll('.qv-find-match').length`);

  await driver.actions().keyDown(Key.CONTROL).sendKeys('h').keyUp(Key.CONTROL).perform();
  await driver.findElement(By.css('[data-testid="find-replacement"]')).sendKeys('lamp');
  const started = Date.now();
  await driver.findElement(By.css('[data-testid="find-replace-all"]')).click();
  await waitFor(async () => (await countText(driver)) === '无结果', { timeoutMs: 60000, what: 'every match replaced' });
  const replaceAllMs = Date.now() - started;

  console.log(`document: ${Math.round(text.length / 1024)} KB, ${matches} matches of "${WORD}"`);
  console.log(`last key of the query → count shown: ${toCount} ms`);
  console.log(`keystroke → frame, bar closed: ${closed}`);
  console.log(`keystroke → frame, bar open on ${matches} matches: ${open}; matches drawn: ${drawn}`);
  console.log(`replace all → "无结果" shown: ${replaceAllMs} ms`);
} finally {
  await app.close();
}
