// The delete guard in the real window: deleting a table, a picture, a
// diagram, a code block or a list item asks first; each answer does what it
// says, a remembered answer is applied again for a short while, and undo
// brings the structure back byte for byte.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { By, Key } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import { pressCtrl, PROSE, QUIET_SETTINGS, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { sleep, waitFor } from './harness.mjs';

const DIALOG = '[data-testid="delete-conflict-dialog"]';
const REMEMBER_MS = 2000;
const SETTINGS = { ...QUIET_SETTINGS, deleteIntent: { rememberWindowMs: REMEMBER_MS } };

const TABLE = '| Name | Count |\n| ---- | ----: |\n| one  |     1 |\n| two  |     2 |';
const CODE = '```js\nconst a = 1;\nconst b = 2;\n```';
const DIAGRAM = '```mermaid\ngraph TD\n  A --> B\n```';
const PICTURE = '![A cat](pics/cat.png)';
const LIST = '- first item\n- second item\n- third item';

const doc = (...blocks) => `${blocks.join('\n\n')}\n`;

/** The open question as the dialog shows it, or null when none is open. */
function dialogState(driver) {
  return driver.executeScript(`
    const dialog = document.querySelector('${DIALOG}');
    if (!dialog) return null;
    const title = document.getElementById(dialog.getAttribute('aria-labelledby'));
    return {
      title: title ? title.textContent.trim() : null,
      subtitle: title ? title.nextElementSibling.textContent.replace(/\\s+/g, ' ').trim() : null,
      scene: dialog.querySelector('[data-testid="delete-conflict-scene"]').getAttribute('title'),
      choices: [...dialog.querySelectorAll('button[data-choice]')].map((b) => b.dataset.choice),
      focused: dialog.contains(document.activeElement),
      target: document.querySelector('${PROSE} .qv-delete-target')?.dataset.deleteTarget ?? null,
    };`);
}

async function waitForDialog(driver, scene) {
  let last = null;
  try {
    return await waitFor(async () => ((last = await dialogState(driver)), last?.scene === scene && last.focused ? last : null), {
      what: `the dialog for ${scene}`,
    });
  } catch {
    throw new Error(`the dialog for ${scene} did not show; last seen ${JSON.stringify(last)}`);
  }
}

/** The highlight follows the dialog: the guard draws it on the editor's next turn. */
async function waitForTarget(driver, expected) {
  let last = null;
  try {
    await waitFor(async () => ((last = (await dialogState(driver))?.target ?? null) === expected ? true : null), {
      what: `the ${expected} highlighted`,
    });
  } catch {
    throw new Error(`the highlight shows ${JSON.stringify(last)}, not ${expected}`);
  }
}

async function waitForNoDialog(driver) {
  await waitFor(async () => ((await dialogState(driver)) === null ? true : null), { what: 'the dialog closed' });
}

async function choose(driver, choice) {
  await driver.findElement(By.css(`${DIALOG} [data-choice="${choice}"]`)).click();
  await waitForNoDialog(driver);
}

/** The paragraph element holding `marker`. */
function paragraph(driver, marker) {
  return driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[contains(., '${marker}')]`));
}

/** Clicks into the paragraph holding `marker`, brought to the middle of the view first (clear of the notices at the bottom). */
async function clickInto(driver, marker) {
  const element = await paragraph(driver, marker);
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', element);
  await element.click();
}

/** Opens an empty line right before the paragraph holding `marker` and presses Backspace in it. */
async function backspaceBefore(driver, marker) {
  await clickInto(driver, marker);
  await driver.actions().sendKeys(Key.HOME, Key.ENTER, Key.ARROW_UP, Key.BACK_SPACE).perform();
}

async function focusInEditor(driver) {
  return driver.executeScript(`return !!document.activeElement?.closest('${PROSE}')`);
}

/** Saves with Ctrl+S and answers the file's text once the save is reported. */
async function save(driver, file) {
  await driver.executeScript('document.querySelector(\'[data-testid="notice-close"]\')?.click()');
  await pressCtrl(driver, 's');
  await waitForTestId(driver, 'notice', (text) => text?.includes('已保存'));
  return readFileSync(file, 'utf8');
}

/** Undoes the answer, saves, and checks that the file is the original again. */
async function undoRestoresFile(driver, file, original) {
  await pressCtrl(driver, 'z');
  await waitFor(async () => ((await save(driver, file)) === original ? true : null), {
    what: 'the original file after undo',
  });
}

function withGuard(text, body, settings = SETTINGS) {
  return withDocument({ text, settings, fileName: 'guard.md' }, async (opened) => {
    await waitForEditorText(opened.driver, 'The end.', 'the document in the editor');
    await body({ ...opened, original: text });
  });
}

export function deleteGuardCases() {
  return {
    name: 'delete guard',
    async before() {},
    async after() {},
    cases: {
      async 'Backspace after a table asks with the table choices; "删除最后一行" removes only the last row and undo restores the file'() {
        const text = doc('Intro.', TABLE, 'The end.');
        await withGuard(text, async ({ driver, file, original }) => {
          await backspaceBefore(driver, 'The end.');
          const shown = await waitForDialog(driver, 'table-backspace');
          assert.equal(shown.title, '结构删除');
          assert.match(shown.subtitle, /^即将删除：表格 表格边界的退格$/);
          assert.deepEqual(shown.choices, ['delete-entire', 'delete-edge-row', 'delete-empty-line', 'merge-as-text', 'cancel']);
          await waitForTarget(driver, 'table');
          await choose(driver, 'delete-edge-row');
          assert.ok(await focusInEditor(driver), 'the editor has the focus again');
          const saved = await save(driver, file);
          assert.ok(!saved.includes('two') && saved.includes('one'), `only the last row is gone: ${saved}`);
          assert.ok(saved.startsWith('Intro.\n\n| Name') && saved.endsWith('\n\nThe end.\n'), 'the other blocks are unchanged');
          await undoRestoresFile(driver, file, original);
        });
      },

      async 'a picture, a diagram, a code block and a list item each ask with their choices; Escape cancels and leaves the text'() {
        const text = doc('Intro.', PICTURE, 'After picture.', DIAGRAM, 'After diagram.', CODE, 'After code.', LIST, 'The end.');
        await withGuard(text, async ({ driver }) => {
          const expected = [
            ['After picture.', 'image-backspace', ['delete-entire', 'merge-as-text', 'cancel'], 'image'],
            ['After diagram.', 'diagram-backspace', ['delete-entire', 'merge-as-text', 'cancel'], 'mermaid'],
            ['After code.', 'code-block-backspace', ['delete-entire', 'delete-last-line', 'merge-as-text', 'cancel'], 'codeBlock'],
          ];
          for (const [marker, scene, choices, target] of expected) {
            await backspaceBefore(driver, marker);
            const shown = await waitForDialog(driver, scene);
            assert.deepEqual(shown.choices, choices, scene);
            await waitForTarget(driver, target);
            await driver.actions().sendKeys(Key.ESCAPE).perform();
            await waitForNoDialog(driver);
            assert.ok(await focusInEditor(driver), `the editor has the focus again after ${scene}`);
          }
          // A selection from the first item into the third swallows the second.
          await clickInto(driver, 'first item');
          await driver.actions().sendKeys(Key.HOME).keyDown(Key.SHIFT).sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN).keyUp(Key.SHIFT).sendKeys(Key.BACK_SPACE).perform();
          const shown = await waitForDialog(driver, 'list-backspace');
          assert.deepEqual(shown.choices, ['delete-entire', 'lift-item', 'join-with-previous', 'cancel']);
          await choose(driver, 'cancel');
          const kept = await driver.executeScript(`
            const prose = document.querySelector('${PROSE}');
            return [prose.querySelectorAll('[data-testid="image-block"]').length, prose.querySelectorAll('[data-testid="mermaid-block"]').length,
              prose.querySelectorAll('pre').length, prose.querySelectorAll('li').length];`);
          assert.deepEqual(kept, [1, 1, 1, 3], 'every structure is still there');
        });
      },

      async 'the answers to a picture, a diagram, a code block and a list item, chosen by click and by keys; undo restores the file'() {
        const text = doc('Intro.', PICTURE, 'After picture.', DIAGRAM, 'After diagram.', CODE, 'After code.', LIST, 'The end.');
        await withGuard(text, async ({ driver, file, original }) => {
          await backspaceBefore(driver, 'After picture.');
          await waitForDialog(driver, 'image-backspace');
          await choose(driver, 'delete-entire');
          let saved = await save(driver, file);
          assert.equal(saved, doc('Intro.', 'After picture.', DIAGRAM, 'After diagram.', CODE, 'After code.', LIST, 'The end.'));
          await undoRestoresFile(driver, file, original);

          await backspaceBefore(driver, 'After code.');
          await waitForDialog(driver, 'code-block-backspace');
          // The second answer, by the arrow key and Enter.
          await driver.actions().sendKeys(Key.ARROW_DOWN, Key.ENTER).perform();
          await waitForNoDialog(driver);
          saved = await save(driver, file);
          assert.equal(saved, doc('Intro.', PICTURE, 'After picture.', DIAGRAM, 'After diagram.', '```js\nconst a = 1;\n```', 'After code.', LIST, 'The end.'));
          await undoRestoresFile(driver, file, original);

          await backspaceBefore(driver, 'After diagram.');
          await waitForDialog(driver, 'diagram-backspace');
          // The second answer, by its number.
          await driver.actions().sendKeys('2').perform();
          await waitForNoDialog(driver);
          await waitForTestId(driver, 'delete-conflict-notice', (t) => t?.includes('已按文本合并并保留 Markdown 源码'));
          await waitForEditorText(driver, '```mermaid', 'the diagram as its fenced text');
          await undoRestoresFile(driver, file, original);

          // From the end of the first item into the middle of the third: the second is swallowed whole.
          await clickInto(driver, 'first item');
          await driver.actions().sendKeys(Key.END).keyDown(Key.SHIFT).sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN, Key.ARROW_LEFT, Key.ARROW_LEFT).keyUp(Key.SHIFT).sendKeys(Key.BACK_SPACE).perform();
          await waitForDialog(driver, 'list-backspace');
          await choose(driver, 'delete-entire');
          saved = await save(driver, file);
          assert.equal(saved, doc('Intro.', PICTURE, 'After picture.', DIAGRAM, 'After diagram.', CODE, 'After code.', '- first item\n- third item', 'The end.'));
          await undoRestoresFile(driver, file, original);
        });
      },

      async 'typing over a selected picture and cutting it ask first; the picture stays'() {
        const text = doc('Intro.', PICTURE, 'After picture.', 'The end.');
        await withGuard(text, async ({ driver }) => {
          const pictures = () => driver.executeScript(`return document.querySelectorAll('${PROSE} [data-testid="image-block"]').length`);
          // From the start of the line below, the arrow up selects the picture.
          await clickInto(driver, 'After picture.');
          await driver.actions().sendKeys(Key.HOME, Key.ARROW_UP, 'x').perform();
          await waitForDialog(driver, 'image-backspace');
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitForNoDialog(driver);
          assert.equal(await pictures(), 1);
          assert.ok(!(await waitForEditorText(driver, 'The end.')).includes('x'), 'the letter is not typed');

          await clickInto(driver, 'After picture.');
          await driver.actions().sendKeys(Key.HOME, Key.ARROW_UP).perform();
          await pressCtrl(driver, 'x');
          await waitForDialog(driver, 'image-backspace');
          await choose(driver, 'cancel');
          assert.equal(await pictures(), 1);
        });
      },

      async 'with the guard turned off in the settings, a selected picture is deleted at once'() {
        const text = doc('Intro.', PICTURE, 'After picture.', 'The end.');
        const settings = { ...QUIET_SETTINGS, deleteIntent: { mode: 'off' } };
        await withGuard(
          text,
          async ({ driver, file }) => {
            await clickInto(driver, 'After picture.');
            await driver.actions().sendKeys(Key.HOME, Key.ARROW_UP, Key.BACK_SPACE).perform();
            await waitFor(async () => ((await driver.executeScript(`return document.querySelectorAll('${PROSE} [data-testid="image-block"]').length`)) === 0 ? true : null), {
              what: 'the picture deleted',
            });
            assert.equal(await dialogState(driver), null);
            assert.equal(await save(driver, file), doc('Intro.', 'After picture.', 'The end.'));
          },
          settings,
        );
      },

      async 'Delete before a table removes its header row; "仅删空行" keeps the table'() {
        const text = doc('Intro.', TABLE, 'The end.');
        await withGuard(text, async ({ driver, file, original }) => {
          await clickInto(driver, 'Intro.');
          await driver.actions().sendKeys(Key.END, Key.ENTER, Key.DELETE).perform();
          const shown = await waitForDialog(driver, 'table-delete');
          assert.deepEqual(shown.choices, ['delete-entire', 'delete-edge-row', 'delete-empty-line', 'merge-as-text', 'cancel']);
          await choose(driver, 'delete-edge-row');
          const saved = await save(driver, file);
          assert.ok(!saved.includes('Name'), 'the header row is gone');
          assert.ok(saved.startsWith('Intro.\n\n| one') && saved.endsWith('\n\nThe end.\n'), saved);
          await undoRestoresFile(driver, file, original);

          await backspaceBefore(driver, 'The end.');
          await waitForDialog(driver, 'table-backspace');
          await choose(driver, 'delete-empty-line');
          assert.equal(await driver.executeScript(`return document.querySelectorAll('${PROSE} table').length`), 1);
        });
      },

      async 'a remembered answer deletes the next table without asking within its time, and asks again after it'() {
        const text = doc('Intro.', TABLE, 'After one.', TABLE, 'After two.', TABLE, 'The end.');
        await withGuard(text, async ({ driver }) => {
          const tables = () => driver.executeScript(`return document.querySelectorAll('${PROSE} table').length`);
          await backspaceBefore(driver, 'After one.');
          await waitForDialog(driver, 'table-backspace');
          await waitForTestId(driver, 'delete-conflict-remember', (t) => t === '2 秒内再次触发同一场景时，将自动应用本次选择');
          await choose(driver, 'delete-entire');
          assert.equal(await tables(), 2);

          await backspaceBefore(driver, 'After two.');
          await waitFor(async () => ((await tables()) === 1 ? true : null), { what: 'the second table deleted as remembered' });
          assert.equal(await dialogState(driver), null, 'no dialog within the window');

          await sleep(REMEMBER_MS + 500);
          await backspaceBefore(driver, 'The end.');
          await waitForDialog(driver, 'table-backspace');
          assert.equal(await tables(), 1);
          await choose(driver, 'cancel');
          assert.equal(await tables(), 1);
        });
      },
    },
  };
}
