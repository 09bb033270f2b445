// Find and replace in the real window: the bar over the editor, the
// highlighted matches and their count, moving between them, a bad regular
// expression, and replace all, which a save writes only into the blocks that
// held a match and one undo takes back.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { By, Key } from 'selenium-webdriver';
import { waitForNativeTitle } from './appWindow.mjs';
import { withDocument } from './documentWindow.mjs';
import { clickTestId, pressCtrl, PRODUCT, PROSE, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { waitFor } from './harness.mjs';

const FOXES = [
  '# Find test',
  'The quick fox jumps. Another fox here.',
  '- a list with a fox item\n- second item',
  '| col | fox |\n|-----|-----|\n| x   | y   |',
  'Final paragraph without it.',
].join('\n\n') + '\n';

// Blocks with odd spacing and spelling that a rewrite would change, between
// plain paragraphs holding the version numbers that the expression rewrites.
const RELEASES = [
  'Setext  heading\r\n===',
  'Release v1.2 ships today.',
  '*  odd   list\r\n*  spacing',
  '|x|y|\r\n|-|:-:|\r\n|1|2|',
  'Then v3.4 and later v5.6 follow.',
  'Emphasis with __underscores__ and   three spaces.',
  '```\r\ncode  kept\r\n```',
].join('\r\n\r\n') + '\r\n';

async function keys(driver, ...sequence) {
  await driver.actions().sendKeys(...sequence).perform();
}

/** Where the current match is: its text and the text of the block around it. */
function currentMatch(driver) {
  return driver.executeScript(`
    const current = document.querySelector(arguments[0] + ' .qv-find-current');
    if (!current) return null;
    const holder = current.closest('li, th, td') ?? current.closest('p, h1, h2, h3');
    return { text: current.textContent, block: holder ? holder.tagName.toLowerCase() : null };`, PROSE);
}

/** Whether the current match lies inside the editor's visible column. */
function currentMatchInView(driver) {
  return driver.executeScript(`
    const current = document.querySelector(arguments[0] + ' .qv-find-current');
    if (!current) return false;
    let port = current.parentElement;
    while (port && !['auto', 'scroll'].includes(getComputedStyle(port).overflowY)) port = port.parentElement;
    const view = port ? port.getBoundingClientRect() : { top: 0, bottom: innerHeight };
    const box = current.getBoundingClientRect();
    return box.top >= view.top && box.bottom <= view.bottom;`, PROSE);
}

/** Waits for the find field to hold the focus, so that typing reaches it. */
async function waitForFindField(driver) {
  await waitFor(() => driver.executeScript(`return document.activeElement?.dataset.testid === 'find-query'`), { what: 'the focus in the find field' });
}

async function waitForCount(driver, text) {
  return waitForTestId(driver, 'find-count', (shown) => shown === text);
}

export function findCases() {
  return {
    name: 'find and replace',
    async before() {},
    async after() {},
    cases: {
      async 'find: Ctrl+F highlights every match with its count, Enter / Shift+Enter / F3 move between them, a bad expression shows its message, Escape returns to the editor'() {
        await withDocument({ text: FOXES, fileName: 'foxes.md' }, async ({ driver }) => {
          await waitForEditorText(driver, 'Final paragraph');
          await driver.findElement(By.css(`${PROSE} h1`)).click();
          await pressCtrl(driver, 'f');
          await waitForFindField(driver);
          await keys(driver, 'fox');
          await waitForCount(driver, '1 / 4');
          const drawn = await driver.executeScript(`return document.querySelectorAll(arguments[0] + ' .qv-find-match').length`, PROSE);
          assert.equal(drawn, 4);
          assert.deepEqual(await currentMatch(driver), { text: 'fox', block: 'p' });

          await keys(driver, Key.ENTER);
          await waitForCount(driver, '2 / 4');
          await keys(driver, Key.F3);
          await waitForCount(driver, '3 / 4');
          assert.deepEqual(await currentMatch(driver), { text: 'fox', block: 'li' });
          await keys(driver, Key.F3);
          await waitForCount(driver, '4 / 4');
          assert.equal((await currentMatch(driver)).block, 'th');
          await keys(driver, Key.F3);
          await waitForCount(driver, '1 / 4');
          await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT).perform();
          await waitForCount(driver, '4 / 4');
          await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.F3).keyUp(Key.SHIFT).perform();
          await waitForCount(driver, '3 / 4');

          await clickTestId(driver, 'find-regex');
          await keys(driver, '(');
          const message = await waitForTestId(driver, 'find-error', (text) => Boolean(text));
          assert.match(message, /regular expression|\(/i);
          assert.equal(await driver.executeScript(`return document.querySelectorAll(arguments[0] + ' .qv-find-match').length`, PROSE), 0);
          await keys(driver, Key.BACK_SPACE);
          await waitForCount(driver, '3 / 4');

          await keys(driver, Key.ESCAPE);
          await waitFor(async () => (await driver.executeScript(`return document.querySelector('[data-testid="find-bar"]') === null`)), { what: 'the bar closed' });
          const focus = await driver.executeScript(`
            return { inEditor: Boolean(document.activeElement?.closest(arguments[0])), selected: String(getSelection()),
                     marks: document.querySelectorAll('.qv-find-match').length };`, PROSE);
          assert.deepEqual(focus, { inEditor: true, selected: 'fox', marks: 0 });
        });
      },

      async 'find: each match the bar moves to is brought into view in a document longer than the screen'() {
        const filler = Array.from({ length: 60 }, (_, i) => `Filler paragraph ${i + 1} with nothing to find.`);
        const text = ['# Far matches', ...filler, 'The first needle is here.', ...filler, 'The second needle is here.'].join('\n\n') + '\n';
        await withDocument({ text, fileName: 'far.md' }, async ({ driver }) => {
          await waitForEditorText(driver, 'The second needle');
          await driver.findElement(By.css(`${PROSE} h1`)).click();
          await pressCtrl(driver, 'f');
          await waitForFindField(driver);
          await keys(driver, 'needle');
          await waitForCount(driver, '1 / 2');
          await waitFor(() => currentMatchInView(driver), { what: 'the first match in view' });
          await keys(driver, Key.ENTER);
          await waitForCount(driver, '2 / 2');
          await waitFor(() => currentMatchInView(driver), { what: 'the second match in view after Enter' });
          await keys(driver, Key.F3);
          await waitForCount(driver, '1 / 2');
          await waitFor(() => currentMatchInView(driver), { what: 'the first match in view after F3' });
        });
      },

      async 'find: an expression that would run too long on the document is refused with a message, the page never held'() {
        // Each of these blocks costs the engine most of a second before it gives up.
        const runs = Array.from({ length: 6 }, () => `${'a'.repeat(48)}!`).join('\n\n');
        const text = `# Runs\n\n${runs}\n\nLast line.\n`;
        await withDocument({ text, fileName: 'runs.md' }, async ({ driver }) => {
          await waitForEditorText(driver, 'Last line.');
          await driver.findElement(By.css(`${PROSE} h1`)).click();
          await pressCtrl(driver, 'f');
          await waitForFindField(driver);
          await clickTestId(driver, 'find-regex');
          await driver.findElement(By.css('[data-testid="find-query"]')).click();
          await keys(driver, '(a+)+$');
          // Each keystroke is a new query; the last one, whole, is refused.
          await waitForTestId(driver, 'find-error', (shown) => shown === '这个正则表达式在本文档上运行过久，已停止查找；请换一种写法', 10000);
          assert.equal(await driver.executeScript(`return document.querySelectorAll(arguments[0] + ' .qv-find-match').length`, PROSE), 0);
          // The page's thread never ran it: a script still answers at once.
          const started = Date.now();
          await driver.executeScript('return 1');
          assert.ok(Date.now() - started < 1000, 'the page answers');
          // A plain expression over the same blocks is searched.
          await pressCtrl(driver, 'a');
          await keys(driver, 'a+!');
          await waitForCount(driver, '1 / 6');
        });
      },

      async 'find: replace all with a group of a regular expression saves only the blocks that held a match, and Ctrl+Z restores them all'() {
        await withDocument({ text: RELEASES, fileName: 'releases.md' }, async ({ driver, home, file }) => {
          await waitForEditorText(driver, 'code  kept');
          await driver.findElement(By.css(`${PROSE} h1`)).click();
          await pressCtrl(driver, 'h');
          await waitForTestId(driver, 'find-replacement');
          await waitForFindField(driver);
          await clickTestId(driver, 'find-regex');
          await keys(driver, 'v(\\d+)\\.(\\d+)');
          await waitForCount(driver, '1 / 3');
          await clickTestId(driver, 'find-replacement');
          await keys(driver, 'version $1 point $2');
          await clickTestId(driver, 'find-replace-all');
          await waitForEditorText(driver, 'version 5 point 6');
          await waitForCount(driver, '无结果');

          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `releases — ${PRODUCT}`, 30000);
          const saved = readFileSync(file, 'utf8');
          const expected = RELEASES.replace(/v(\d+)\.(\d+)/g, 'version $1 point $2');
          assert.equal(saved, expected);
          // Every block without an address is the file's own text, byte for byte.
          const before = RELEASES.split('\r\n\r\n');
          saved.split('\r\n\r\n').forEach((block, index) => {
            if (!/v\d/.test(before[index])) assert.equal(block, before[index]);
          });

          await keys(driver, Key.ESCAPE);
          await pressCtrl(driver, 'z');
          await waitForEditorText(driver, 'later v5.6');
          await pressCtrl(driver, 's');
          await waitFor(() => readFileSync(file, 'utf8') === RELEASES, { what: 'the file as it was', timeoutMs: 30000 });
        });
      },
    },
  };
}
