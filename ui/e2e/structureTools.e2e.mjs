// The structure tools in the real window: the bubble over selected text, the
// table toolbar and the link dialog, driven by mouse and keys; what they do
// reaches the file on save while every other block keeps its bytes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { By, Key } from 'selenium-webdriver';
import { mainWindow } from './appWindow.mjs';
import { withDocument } from './documentWindow.mjs';
import { pressCtrl, PROSE, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { waitFor } from './harness.mjs';

const LAST = 'Last line.';
// Odd spellings that a rewrite would change: a setext heading, star bullets,
// underscore bold.
const BEFORE_TABLE = ['Setext title', '============', '', '* item', '* other', '', '__bold__ words and *emph*', '', 'say hello there, see [docs](https://old.example) too', ''].join('\n');
const TABLE = ['| Name | Qty |', '| ---- | --- |', '| pear | 1 |', '| fig | 2 |', ''].join('\n');
const AFTER_TABLE = `\n${LAST}\n`;
const TEXT = `${BEFORE_TABLE}\n${TABLE}${AFTER_TABLE}`;

function withTools(body) {
  return withDocument({ text: TEXT, fileName: 'structure.md' }, async (opened) => {
    await waitForEditorText(opened.driver, LAST, 'the document in the editor');
    await body(opened);
  });
}

async function saveAndRead(driver, file) {
  await driver.executeScript('document.querySelector(\'[data-testid="notice-close"]\')?.click()');
  await pressCtrl(driver, 's');
  await waitForTestId(driver, 'notice', (text) => text?.includes('已保存'));
  return readFileSync(file, 'utf8');
}

const shown = (driver, testid) =>
  driver.executeScript('return !!document.querySelector(`[data-testid="${arguments[0]}"]`)', testid);

async function waitShown(driver, testid, expected = true) {
  await waitFor(async () => (await shown(driver, testid)) === expected, { what: `${testid} ${expected ? 'shown' : 'gone'}` });
}

/** Clicks a button of a floating toolbar by its action. */
async function clickAction(driver, testid, action) {
  await waitShown(driver, testid);
  await driver.findElement(By.css(`[data-testid="${testid}"] [data-action="${action}"]`)).click();
}

/** Clicks into the paragraph holding `marker`, at its start, and selects `length` characters from `offset`. */
async function selectInParagraph(driver, marker, offset, length) {
  await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[contains(., '${marker}')]`)).click();
  await driver.actions().sendKeys(Key.HOME).perform();
  for (let i = 0; i < offset; i++) await driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
  await driver.actions().keyDown(Key.SHIFT).perform();
  for (let i = 0; i < length; i++) await driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
  await driver.actions().keyUp(Key.SHIFT).perform();
}

const cell = (driver, row, column) =>
  driver.findElement(By.xpath(`(//*[contains(@class, 'qv-prose')]//tr)[${row}]/*[${column}]`));

const proseHtml = (driver) => driver.executeScript('return document.querySelector(arguments[0]).innerHTML', PROSE);

/** Right-clicks the middle of `element` with the X server's own pointer, as a user does. */
async function rightClick(driver, home, element) {
  const { x, y } = await driver.executeScript(
    'const box = arguments[0].getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };',
    element,
  );
  const window = String(mainWindow(home).id);
  for (const args of [['mousemove', '--window', window, String(Math.round(x)), String(Math.round(y))], ['click', '3']]) {
    const run = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 10000 });
    if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr}`);
  }
}

const activeAction = (driver) => driver.executeScript('return document.activeElement?.dataset?.action ?? null');

export function structureToolCases() {
  return {
    name: 'structure tools',
    async before() {},
    async after() {},
    cases: {
      async 'a selected word shows the bubble; its bold button, Ctrl+B and its keys mark the word'() {
        await withTools(async ({ driver, file }) => {
          await selectInParagraph(driver, 'say hello', 4, 5);
          await waitShown(driver, 'selection-bubble');
          await clickAction(driver, 'selection-bubble', 'bold');
          await waitFor(async () => (await proseHtml(driver)).includes('<strong>hello</strong>'), { what: 'hello in bold' });
          // Alt+F10 moves into the bubble; Ctrl+B there still reaches the text.
          await driver.actions().keyDown(Key.ALT).sendKeys(Key.F10).keyUp(Key.ALT).perform();
          await waitFor(async () => (await activeAction(driver)) === 'bold', { what: 'focus on the bold button' });
          await pressCtrl(driver, 'b');
          await waitFor(async () => !(await proseHtml(driver)).includes('<strong>hello</strong>'), { what: 'bold off from the bubble' });
          assert.equal(await activeAction(driver), 'bold');
          // The arrow moves to italic, Enter runs it.
          await driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
          assert.equal(await activeAction(driver), 'italic');
          await driver.actions().sendKeys(Key.ENTER).perform();
          await waitFor(async () => (await proseHtml(driver)).includes('<em>hello</em>'), { what: 'hello in italics' });
          // Back in the text, Ctrl+B marks it bold again.
          await pressCtrl(driver, 'b');
          await waitFor(async () => /<em><strong>hello<\/strong><\/em>|<strong><em>hello<\/em><\/strong>/.test(await proseHtml(driver)), {
            what: 'hello in bold italics',
          });
          // Escape from the bubble gives the keys back to the editor, nothing changed.
          await driver.actions().keyDown(Key.ALT).sendKeys(Key.F10).keyUp(Key.ALT).perform();
          await waitFor(async () => (await activeAction(driver)) === 'bold', { what: 'focus in the bubble again' });
          const before = await proseHtml(driver);
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitFor(
            () => driver.executeScript('return document.activeElement?.classList.contains("qv-prose")'),
            { what: 'focus back in the editor' },
          );
          assert.equal(await proseHtml(driver), before);

          const saved = await saveAndRead(driver, file);
          assert.equal(saved, TEXT.replace('say hello there', 'say ***hello*** there'));
        });
      },

      async 'the table toolbar adds a row and a column, merges, aligns; the file has the new table and every other block as it was'() {
        await withTools(async ({ driver, file }) => {
          await cell(driver, 2, 1).click();
          await waitShown(driver, 'table-toolbar');
          assert.equal(
            await driver.findElement(By.css('[data-testid="table-toolbar"] [data-action="table-merge-cells"]')).getAttribute('disabled'),
            'true',
            'merging needs two cells',
          );
          await clickAction(driver, 'table-toolbar', 'table-add-row-after');
          await clickAction(driver, 'table-toolbar', 'table-add-column-after');
          await waitFor(async () => (await driver.findElements(By.css(`${PROSE} tr`))).length === 4, { what: 'four rows' });

          // Drag from the cell holding 1 to the new one below it.
          await driver.actions().move({ origin: await cell(driver, 2, 3) }).press().move({ origin: await cell(driver, 3, 3) }).release().perform();
          await clickAction(driver, 'table-toolbar', 'table-merge-cells');
          await waitFor(() => driver.executeScript(`return !!document.querySelector('${PROSE} td[rowspan="2"]')`), { what: 'a merged cell' });

          await cell(driver, 4, 3).click();
          await clickAction(driver, 'table-toolbar', 'table-align-right');
          await waitFor(
            async () => (await driver.findElement(By.css('[data-testid="table-toolbar"] [data-action="table-align-right"]')).getAttribute('aria-pressed')) === 'true',
            { what: 'the right alignment shown as on' },
          );

          const saved = await saveAndRead(driver, file);
          const table = ['| Name |   | Qty |', '| ---- | - | --: |', '| pear |   |   1 |', '|      |   |     |', '| fig  |   |   2 |', ''].join('\n');
          assert.equal(saved, `${BEFORE_TABLE}\n${table}${AFTER_TABLE}`);
        });
      },

      async 'Ctrl+K links the selected text; on a link it edits the address only'() {
        await withTools(async ({ driver, file }) => {
          await selectInParagraph(driver, 'say hello', 4, 5);
          await pressCtrl(driver, 'k');
          await waitShown(driver, 'link-dialog');
          assert.equal(await driver.findElement(By.css('[data-testid="link-text"]')).getAttribute('value'), 'hello');
          assert.match(await driver.findElement(By.css('[data-testid="link-dialog"]')).getText(), /插入链接/);
          await driver.actions().sendKeys('https://h.example', Key.ENTER).perform();
          await waitShown(driver, 'link-dialog', false);
          await waitFor(async () => (await proseHtml(driver)).includes('href="https://h.example">hello</a>'), { what: 'hello linked' });

          // The cursor inside the existing link: the dialog edits it.
          await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//a[.='docs']`)).click();
          await pressCtrl(driver, 'k');
          await waitShown(driver, 'link-dialog');
          assert.match(await driver.findElement(By.css('[data-testid="link-dialog"]')).getText(), /编辑链接/);
          const address = driver.findElement(By.css('[data-testid="link-href"]'));
          assert.equal(await address.getAttribute('value'), 'https://old.example');
          // The address is selected on opening: typing replaces it.
          await driver.actions().sendKeys('https://new.example').perform();
          await driver.findElement(By.css('[data-testid="link-confirm"]')).click();
          await waitShown(driver, 'link-dialog', false);
          await waitFor(async () => (await proseHtml(driver)).includes('href="https://new.example">docs</a>'), { what: 'the new address' });

          const saved = await saveAndRead(driver, file);
          assert.equal(
            saved,
            TEXT.replace('say hello there, see [docs](https://old.example) too', 'say [hello](https://h.example) there, see [docs](https://new.example) too'),
          );
        });
      },

      async 'the context menu’s edit entry opens the dialog on the link; Escape changes nothing, its remove button unlinks'() {
        await withTools(async ({ driver, file, home }) => {
          const docs = () => driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//a[.='docs']`));
          await rightClick(driver, home, await docs());
          await waitShown(driver, 'context-menu');
          await driver.findElement(By.css('[data-testid="context-menu"] [data-item="link-edit"]')).click();
          await waitShown(driver, 'link-dialog');
          assert.equal(await driver.findElement(By.css('[data-testid="link-href"]')).getAttribute('value'), 'https://old.example');
          assert.equal(await driver.findElement(By.css('[data-testid="link-text"]')).getAttribute('value'), 'docs');
          await driver.actions().sendKeys('https://ignored.example', Key.ESCAPE).perform();
          await waitShown(driver, 'link-dialog', false);
          await waitFor(
            () => driver.executeScript('return document.activeElement?.classList.contains("qv-prose")'),
            { what: 'focus back in the editor' },
          );
          assert.ok((await proseHtml(driver)).includes('href="https://old.example">docs</a>'));

          await (await docs()).click();
          await pressCtrl(driver, 'k');
          await waitShown(driver, 'link-dialog');
          await driver.findElement(By.css('[data-testid="link-remove"]')).click();
          await waitShown(driver, 'link-dialog', false);
          await waitFor(async () => !(await proseHtml(driver)).includes('old.example'), { what: 'the link removed' });
          const saved = await saveAndRead(driver, file);
          assert.equal(saved, TEXT.replace('see [docs](https://old.example) too', 'see docs too'));
        });
      },

      async 'deleting the table from the table toolbar asks nothing'() {
        await withTools(async ({ driver, file }) => {
          await cell(driver, 3, 2).click();
          await clickAction(driver, 'table-toolbar', 'table-delete');
          await waitFor(async () => (await driver.findElements(By.css(`${PROSE} table`))).length === 0, { what: 'the table gone' });
          await waitShown(driver, 'table-toolbar', false);
          assert.equal(await shown(driver, 'delete-conflict-dialog'), false);
          const saved = await saveAndRead(driver, file);
          assert.equal(saved, `${BEFORE_TABLE}${AFTER_TABLE}`);
        });
      },
    },
  };
}
