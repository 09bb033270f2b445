// The editor's context menu in the real window: the entries over a link, a
// diagram, a picture, a formula, a table cell and plain text; cut, copy and
// paste through the system clipboard; a table typed as lines of text
// restored to a table that saves with every other block unchanged; the menu
// from the keyboard.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import { pressCtrl, PROSE, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { mainWindow } from './appWindow.mjs';
import { isolatedHome, sleep, waitFor } from './harness.mjs';
import { pressKeys } from './nativeWindows.mjs';

const LAST = 'After everything.';

const LINK = ['link-open', 'link-copy', 'link-edit', 'link-remove'];
const DIAGRAM = ['diagram-edit', 'diagram-refresh', 'diagram-copy', 'diagram-delete'];
const IMAGE = ['image-zoom', 'image-copy-path', 'image-copy-alt', 'image-delete'];
const FORMULA = ['math-edit', 'math-copy'];
const TABLE = ['table-row-after', 'table-col-after', 'table-merge', 'table-delete'];
const TEXT = ['text-cut', 'text-copy', 'text-paste', 'text-select-all'];

function writePng(file, width, height) {
  mkdirSync(path.dirname(file), { recursive: true });
  const run = spawnSync('convert', ['-size', `${width}x${height}`, 'xc:tomato', `png:${file}`], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`convert failed: ${run.stderr}`);
}

/** The system clipboard's text, as another program reads it. */
function systemClipboard() {
  const run = spawnSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', timeout: 10000 });
  return run.status === 0 ? run.stdout : null;
}

/** The entries of the open menu, or null while none is open. */
function menuEntries(driver) {
  return driver.executeScript(`
    const menu = document.querySelector('[data-testid="context-menu"]');
    if (!menu) return null;
    return [...menu.querySelectorAll('[data-testid="context-menu-item"]')].map((entry) => ({
      id: entry.dataset.item, label: entry.textContent.trim(), disabled: entry.disabled, active: entry.classList.contains('is-active'),
    }));`);
}

async function waitForMenu(driver, what) {
  return waitFor(async () => {
    const entries = await menuEntries(driver);
    return entries && entries.length > 0 ? entries : null;
  }, { what: `the context menu ${what}` });
}

async function waitForNoMenu(driver) {
  await waitFor(async () => (await menuEntries(driver)) === null, { what: 'the context menu closed' });
}

/** Whether the keyboard is in the editor. */
function editorHasFocus(driver) {
  return driver.executeScript(`return document.activeElement?.closest('${PROSE}') !== null;`);
}

/**
 * Right-clicks a point of the page (window coordinates) with the X server's
 * own pointer, as a user does, and waits for the menu. The driver's right
 * click would end with a release of the primary button, which the page sees
 * as a click.
 */
async function rightClickAt(driver, home, { x, y }, what) {
  const window = String(mainWindow(home).id);
  xdotool('mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)));
  xdotool('click', '3');
  return waitForMenu(driver, what);
}

async function rightClickElement(driver, home, element, what) {
  const middle = await driver.executeScript(
    'const box = arguments[0].getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };',
    element,
  );
  return rightClickAt(driver, home, middle, what);
}

function xdotool(...args) {
  const run = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 10000 });
  if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr}`);
}

async function chooseEntry(driver, id) {
  await driver.findElement(By.css(`[data-testid="context-menu"] [data-item="${id}"]`)).click();
  await waitForNoMenu(driver);
}

/**
 * Selects `length` characters from `offset` of the text of the paragraph that
 * reads `text` (through the page's selection, which the editor follows);
 * answers the middle of the selected text on screen.
 */
async function selectInParagraph(driver, text, offset, length) {
  return driver.executeScript(
    `const [selector, text, offset, length] = arguments;
     const paragraph = [...document.querySelectorAll(selector + ' p')].find((p) => p.textContent === text);
     const node = paragraph.firstChild;
     const range = document.createRange();
     range.setStart(node, offset);
     range.setEnd(node, offset + length);
     const selection = getSelection();
     selection.removeAllRanges();
     selection.addRange(range);
     const box = range.getBoundingClientRect();
     return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
    PROSE,
    text,
    offset,
    length,
  );
}

async function saveAndRead(driver, file) {
  await driver.executeScript('document.querySelector(\'[data-testid="notice-close"]\')?.click()');
  await sleep(400); // the editor's push after the last change
  await pressCtrl(driver, 's');
  await waitForTestId(driver, 'notice', (text) => text?.includes('已保存'));
  return readFileSync(file, 'utf8');
}

function withMenuDocument({ text, home, fileName = 'menu.md' }, body) {
  return withDocument({ text, home, fileName }, async (opened) => {
    await waitForEditorText(opened.driver, LAST, 'the document in the editor');
    await body(opened);
  });
}

export function contextMenuCases() {
  return {
    name: 'context menu',
    async before() {},
    async after() {},
    cases: {
      async 'right-clicks on a link, a diagram, a picture, a formula, a table cell and plain text show their entries, which copy, zoom, edit and delete'() {
        const home = isolatedHome();
        writePng(path.join(home.work, 'pics', 'pic.png'), 120, 60);
        const text = [
          'A paragraph with [a link](https://example.com/page) inside.',
          '```mermaid\ngraph TD\n  A --> B\n```',
          '![A picture](pics/pic.png)',
          'Inline $a^2+b^2$ formula.',
          '| a | b |\n| - | - |\n| one | two |',
          'Plain words here.',
          LAST,
        ].join('\n\n') + '\n';
        await withMenuDocument({ text, home }, async ({ driver, file }) => {
          await waitFor(
            async () => driver.executeScript(`return !!document.querySelector('${PROSE} [data-testid="image-block-img"]')?.naturalWidth;`),
            { what: 'the picture shown' },
          );
          // Each menu either runs its copy entry (read back from the system clipboard) or is left with Escape.
          const targets = [
            ['a link', By.css(`${PROSE} a`), LINK, 'link-copy', 'https://example.com/page'],
            ['a diagram', By.css(`${PROSE} [data-testid="mermaid-block"]`), DIAGRAM, 'diagram-copy', 'graph TD\n  A --> B'],
            ['a picture', By.css(`${PROSE} [data-testid="image-block-img"]`), IMAGE, 'image-copy-alt', 'A picture'],
            ['a formula', By.css(`${PROSE} [data-testid="math-inline"]`), FORMULA, 'math-copy', 'a^2+b^2'],
            ['a table cell', By.css(`${PROSE} td`), TABLE, null, null],
            ['plain text', By.xpath(`//*[contains(@class, 'qv-prose')]//p[text()="Plain words here."]`), TEXT, null, null],
          ];
          for (const [what, selector, expected, copyEntry, copied] of targets) {
            const element = await driver.findElement(selector);
            await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', element);
            const entries = await rightClickElement(driver, home, element, `over ${what}`);
            assert.deepEqual(entries.map((entry) => entry.id), expected, what);
            if (copyEntry) {
              await chooseEntry(driver, copyEntry);
              await waitFor(() => systemClipboard() === copied, { what: `the copy over ${what} on the system clipboard` });
            } else {
              await driver.actions().sendKeys(Key.ESCAPE).perform();
              await waitForNoMenu(driver);
            }
            assert.equal(await editorHasFocus(driver), true, `the editor has the keyboard back after ${what}`);
          }

          const shown = (testId) => driver.findElements(By.css(`[data-testid="${testId}"]`)).then((found) => found.length > 0);
          await rightClickElement(driver, home, await driver.findElement(By.css(`${PROSE} [data-testid="image-block-img"]`)), 'over the picture again');
          await chooseEntry(driver, 'image-zoom');
          await waitFor(() => shown('image-lightbox'), { what: 'the picture viewer' });
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitFor(async () => !(await shown('image-lightbox')), { what: 'the picture viewer closed' });

          await rightClickElement(driver, home, await driver.findElement(By.css(`${PROSE} [data-testid="math-inline"]`)), 'over the formula again');
          await chooseEntry(driver, 'math-edit');
          await waitFor(() => shown('math-inline-source'), { what: 'the formula source field' });
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitFor(async () => !(await shown('math-inline-source')), { what: 'the formula source field closed' });

          // Deleting the diagram from its menu takes that block alone out of the file.
          await rightClickElement(driver, home, await driver.findElement(By.css(`${PROSE} [data-testid="mermaid-block"]`)), 'over the diagram again');
          await chooseEntry(driver, 'diagram-delete');
          await waitFor(async () => (await driver.findElements(By.css(`${PROSE} [data-testid="mermaid-block"]`))).length === 0, {
            what: 'the diagram gone',
          });
          assert.equal(await saveAndRead(driver, file), text.replace('```mermaid\ngraph TD\n  A --> B\n```\n\n', ''));
        });
      },

      async 'cut, copy and paste through the menu move text through the system clipboard'() {
        const text = ['Copy alpha here.', 'Cut bravo here.', 'Paste at the end:', LAST].join('\n\n') + '\n';
        let serving = null;
        try {
          await withMenuDocument({ text }, async ({ driver, file, home }) => {
            await driver.findElement(By.css(PROSE)).click();
            const copyPoint = await selectInParagraph(driver, 'Copy alpha here.', 5, 5);
            const copyMenu = await rightClickAt(driver, home, copyPoint, 'over the selected word');
            assert.deepEqual(copyMenu.map((entry) => [entry.id, entry.disabled]), TEXT.map((id) => [id, false]));
            await chooseEntry(driver, 'text-copy');
            await waitFor(() => systemClipboard() === 'alpha', { what: 'alpha on the system clipboard' });

            const cutPoint = await selectInParagraph(driver, 'Cut bravo here.', 4, 6);
            await rightClickAt(driver, home, cutPoint, 'over the words to cut');
            await chooseEntry(driver, 'text-cut');
            await waitFor(() => systemClipboard() === 'bravo ', { what: 'the cut text on the system clipboard' });
            await waitForEditorText(driver, 'Cut here.', 'the cut text gone from the editor');

            // Another program puts text on the clipboard; the menu pastes it.
            serving = spawn('xclip', ['-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
            serving.stdin.end('pasted from outside');
            await waitFor(() => systemClipboard() === 'pasted from outside', { what: 'the outside text on the clipboard' });
            const end = await selectInParagraph(driver, 'Paste at the end:', 17, 0);
            const pasteMenu = await rightClickAt(driver, home, end, 'at the end of a paragraph');
            assert.deepEqual(pasteMenu.filter((entry) => !entry.disabled).map((entry) => entry.id), ['text-paste', 'text-select-all']);
            await chooseEntry(driver, 'text-paste');
            await waitForEditorText(driver, 'Paste at the end:pasted from outside', 'the pasted text');
            assert.equal(await editorHasFocus(driver), true);

            const saved = await saveAndRead(driver, file);
            assert.equal(saved, ['Copy alpha here.', 'Cut here.', 'Paste at the end:pasted from outside', LAST].join('\n\n') + '\n');
          });
        } finally {
          serving?.kill();
        }
      },

      async 'a table typed as lines of text is restored to a table that saves with every other block unchanged'() {
        // Blocks whose spelling a rewrite would change.
        const before = ['Setext title\n============', '* star item\n* another', '__bold__  words', 'Type below.'];
        const after = ['+ plus item', '1) paren item', LAST];
        const text = [...before, ...after].join('\n\n') + '\n';
        await withMenuDocument({ text }, async ({ driver, file, home }) => {
          const paragraph = await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[text()="Type below."]`));
          await paragraph.click();
          await driver.actions().sendKeys(Key.END, Key.ENTER, '| a | b |', Key.ENTER, '| --- | --- |', Key.ENTER, '| 1 | 2 |').perform();
          await waitForEditorText(driver, '| 1 | 2 |', 'the typed lines');
          await driver
            .actions()
            .keyDown(Key.SHIFT)
            .sendKeys(Key.ARROW_UP, Key.ARROW_UP, Key.HOME)
            .keyUp(Key.SHIFT)
            .perform();
          const middle = await driver.executeScript(
            `const line = [...document.querySelectorAll('${PROSE} p')].find((p) => p.textContent === '| --- | --- |');
             const box = line.firstChild ? (() => { const r = document.createRange(); r.selectNodeContents(line); return r.getBoundingClientRect(); })() : line.getBoundingClientRect();
             return { x: box.left + Math.min(20, box.width / 2), y: box.top + box.height / 2 };`,
          );
          const entries = await rightClickAt(driver, home, middle, 'over the selected lines');
          assert.deepEqual(entries[0], { id: 'restore-structure', label: '还原为表格', disabled: false, active: true });
          await chooseEntry(driver, 'restore-structure');
          await waitFor(async () => (await driver.findElements(By.css(`${PROSE} table`))).length === 1, { what: 'the restored table' });
          const cells = await driver.executeScript(`return [...document.querySelectorAll('${PROSE} table th, ${PROSE} table td')].map((c) => c.textContent.trim());`);
          assert.deepEqual(cells, ['a', 'b', '1', '2']);
          const saved = await saveAndRead(driver, file);
          assert.equal(saved, [...before, '| a | b |\n| --- | --- |\n| 1 | 2 |', ...after].join('\n\n') + '\n');
        });
      },

      async 'Shift+F10 and the menu key open the menu at the cursor; arrows, Enter and Escape work it'() {
        const text = ['Some words to select.', LAST].join('\n\n') + '\n';
        await withMenuDocument({ text }, async ({ driver, home }) => {
          await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[text()="Some words to select."]`)).click();
          await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.F10).keyUp(Key.SHIFT).perform();
          const entries = await waitForMenu(driver, 'from Shift+F10');
          assert.deepEqual(entries.map((entry) => entry.id), TEXT);
          assert.equal(entries.find((entry) => entry.active).id, 'text-paste', 'the first enabled entry is active');
          await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
          await waitFor(async () => (await menuEntries(driver))?.find((entry) => entry.active)?.id === 'text-select-all', { what: 'select all active' });
          await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
          await waitFor(async () => (await menuEntries(driver))?.find((entry) => entry.active)?.id === 'text-paste', { what: 'wrapped to paste' });
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitForNoMenu(driver);
          assert.equal(await editorHasFocus(driver), true);

          // The keyboard's menu key, pressed as the window system delivers it, then "全选" chosen with the keyboard.
          await pressKeys(String(mainWindow(home).id), 'Menu');
          await waitForMenu(driver, 'from the keyboard again');
          await driver.actions().sendKeys(Key.END, Key.ENTER).perform();
          await waitForNoMenu(driver);
          const selected = await driver.executeScript('return getSelection().toString();');
          assert.ok(selected.includes('Some words to select.') && selected.includes(LAST), `everything selected: ${JSON.stringify(selected)}`);
          assert.equal(await editorHasFocus(driver), true);
        });
      },
    },
  };
}
