// The delete guard in the real window: deleting a table, a picture, a
// diagram or a code block asks first, and Enter keeps it; each answer does
// what it says, one question covers a change that takes several structures,
// a remembered answer (when the user turns remembering on) is applied again
// for a short while, and undo brings the structure back byte for byte. Editing
// that removes no structure (moving into a code block, deleting the text of
// list items, pasting a picture beside another) is never asked about.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { By, Key } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import path from 'node:path';
import { editorText, pressCtrl, PROSE, QUIET_SETTINGS, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { sleep, waitFor } from './harness.mjs';
import { offerClipboardPng, writePng } from './pngFiles.mjs';

const DIALOG = '[data-testid="delete-conflict-dialog"]';
const REMEMBER_MS = 2000;
const SETTINGS = QUIET_SETTINGS;
const REMEMBERING = { ...QUIET_SETTINGS, deleteIntent: { rememberLastChoice: true, rememberWindowMs: REMEMBER_MS } };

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
      focusedChoice: document.activeElement?.dataset.choice ?? null,
      active: dialog.querySelector('button[aria-selected="true"]')?.dataset.choice ?? null,
      remember: dialog.querySelector('[data-testid="delete-conflict-remember-switch"]').checked,
      targets: [...document.querySelectorAll('${PROSE} .qv-delete-target')].map((t) => t.dataset.deleteTarget),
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

/** Opens an empty line right after the paragraph holding `marker` and presses Delete in it. */
async function deleteAfter(driver, marker) {
  await clickInto(driver, marker);
  await driver.actions().sendKeys(Key.END, Key.ENTER, Key.DELETE).perform();
}

/** How many of each structure the editor shows. */
function structureCounts(driver) {
  return driver.executeScript(`
    const prose = document.querySelector('${PROSE}');
    const count = (selector) => prose.querySelectorAll(selector).length;
    return { tables: count('table'), pictures: count('[data-testid="image-block"]'), diagrams: count('[data-testid="mermaid-block"]'),
      code: count('pre'), items: count('li') };`);
}

/** Waits until what the editor shows passes `check`; a question opening instead fails the wait. */
async function waitWithoutQuestion(driver, check, what) {
  let seen = null;
  try {
    seen = await waitFor(async () => {
      seen = { asked: (await dialogState(driver))?.scene ?? null, counts: await structureCounts(driver), text: await editorText(driver) };
      return seen.asked || check(seen.counts, seen.text) ? seen : null;
    }, { what });
  } catch {
    throw new Error(`${what}: last seen ${JSON.stringify(seen)}`);
  }
  assert.equal(seen.asked, null, `${what}: a question was asked`);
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

      async 'a picture, a diagram and a code block each ask with their choices, starting on "取消"; Escape and Enter keep them'() {
        const text = doc('Intro.', PICTURE, 'After picture.', DIAGRAM, 'After diagram.', CODE, 'After code.', 'The end.');
        await withGuard(text, async ({ driver }) => {
          const expected = [
            [backspaceBefore, 'After picture.', 'image-backspace', ['delete-entire', 'merge-as-text', 'cancel'], 'image', Key.ESCAPE],
            [backspaceBefore, 'After diagram.', 'diagram-backspace', ['delete-entire', 'merge-as-text', 'cancel'], 'mermaid', Key.ENTER],
            [deleteAfter, 'After diagram.', 'code-block-backspace', ['delete-entire', 'delete-last-line', 'merge-as-text', 'cancel'], 'codeBlock', Key.ENTER],
          ];
          for (const [act, marker, scene, choices, target, key] of expected) {
            await act(driver, marker);
            const shown = await waitForDialog(driver, scene);
            assert.deepEqual(shown.choices, choices, scene);
            assert.deepEqual([shown.active, shown.focusedChoice], ['cancel', 'cancel'], `${scene} starts on the answer that keeps everything`);
            await waitForTarget(driver, target);
            await driver.actions().sendKeys(key).perform();
            await waitForNoDialog(driver);
            assert.ok(await focusInEditor(driver), `the editor has the focus again after ${scene}`);
          }
          assert.deepEqual(await structureCounts(driver), { tables: 0, pictures: 1, diagrams: 1, code: 1, items: 0 }, 'every structure is still there');
        });
      },

      async 'the answers to a picture, a diagram and a code block, chosen by click and by keys; undo restores the file'() {
        const text = doc('Intro.', PICTURE, 'After picture.', DIAGRAM, 'After diagram.', CODE, 'After code.', LIST, 'The end.');
        await withGuard(text, async ({ driver, file, original }) => {
          await backspaceBefore(driver, 'After picture.');
          await waitForDialog(driver, 'image-backspace');
          await choose(driver, 'delete-entire');
          let saved = await save(driver, file);
          assert.equal(saved, doc('Intro.', 'After picture.', DIAGRAM, 'After diagram.', CODE, 'After code.', LIST, 'The end.'));
          await undoRestoresFile(driver, file, original);

          await deleteAfter(driver, 'After diagram.');
          await waitForDialog(driver, 'code-block-backspace');
          // The second answer, by the arrow keys (up from "取消") and Enter.
          await driver.actions().sendKeys(Key.ARROW_UP, Key.ARROW_UP, Key.ENTER).perform();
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
        });
      },

      async 'Backspace at the start of the line after a code block moves into the code, and a selection across list items deletes their text, without asking'() {
        const text = doc('Intro.', CODE, 'After code.', LIST, 'The end.');
        await withGuard(text, async ({ driver, file }) => {
          // The empty line after the block goes and the cursor is at the end of the code.
          await backspaceBefore(driver, 'After code.');
          await driver.actions().sendKeys('Z').perform();
          await waitWithoutQuestion(driver, (_counts, shown) => shown.includes('const b = 2;Z'), 'the letter typed at the end of the code');
          // The line after the block joins its last line, as it would join a paragraph.
          await clickInto(driver, 'After code.');
          await driver.actions().sendKeys(Key.HOME, Key.BACK_SPACE).perform();
          await waitWithoutQuestion(driver, (counts, shown) => counts.code === 1 && shown.includes('const b = 2;ZAfter code.'), 'the line joined to the code');

          // From the end of the first item into the third: the text goes, the second item with it.
          await clickInto(driver, 'first item');
          await driver.actions().sendKeys(Key.END).keyDown(Key.SHIFT).sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN, Key.ARROW_LEFT, Key.ARROW_LEFT).keyUp(Key.SHIFT).sendKeys(Key.BACK_SPACE).perform();
          await waitWithoutQuestion(driver, (counts, shown) => counts.items === 1 && !shown.includes('second item'), 'the text of the items deleted');
          const saved = await save(driver, file);
          assert.match(saved, /^Intro\.\n\n```js\nconst a = 1;\nconst b = 2;ZAfter code\.\n```\n\n- first item\S*\n\nThe end\.\n$/);
        });
      },

      async 'select all and Delete, or typing over it, asks once about every structure, then deletes all or nothing'() {
        const text = doc('Intro.', TABLE, PICTURE, 'Middle.', DIAGRAM, CODE, 'The end.');
        await withGuard(text, async ({ driver, file, original }) => {
          const everything = { tables: 1, pictures: 1, diagrams: 1, code: 1, items: 0 };
          await clickInto(driver, 'Middle.');
          await pressCtrl(driver, 'a');
          await driver.actions().sendKeys(Key.DELETE).perform();
          const shown = await waitForDialog(driver, 'several-structures');
          assert.equal(shown.subtitle, '即将删除：表格、图片、Mermaid 图表、代码块 多个结构的删除');
          assert.deepEqual(shown.choices, ['delete-all', 'cancel']);
          assert.deepEqual([shown.active, shown.focusedChoice], ['cancel', 'cancel']);
          await waitFor(async () => ((await dialogState(driver))?.targets.length === 4 ? true : null), { what: 'every structure highlighted' });
          await driver.actions().sendKeys(Key.ENTER).perform();
          await waitForNoDialog(driver);
          assert.deepEqual(await structureCounts(driver), everything, 'nothing deleted');

          await clickInto(driver, 'Middle.');
          await pressCtrl(driver, 'a');
          await driver.actions().sendKeys('x').perform();
          await waitForDialog(driver, 'several-structures');
          assert.deepEqual(await structureCounts(driver), everything, 'nothing deleted while asking');
          await choose(driver, 'delete-all');
          await waitForEditorText(driver, (shown) => shown === 'x', 'only the typed letter');
          assert.deepEqual(await structureCounts(driver), { tables: 0, pictures: 0, diagrams: 0, code: 0, items: 0 });
          assert.equal(await save(driver, file), 'x\n');
          await undoRestoresFile(driver, file, original);
        });
      },

      async 'a picture pasted on the empty line above a picture is added without a question'() {
        const text = doc('Intro.', PICTURE, 'The end.');
        await withGuard(text, async ({ driver, home }) => {
          const stopOffering = offerClipboardPng(writePng(path.join(home.root, 'clip.png'), 24, 16, 'orchid'));
          try {
            await sleep(300);
            await clickInto(driver, 'Intro.');
            await driver.actions().sendKeys(Key.END, Key.ENTER).perform();
            await pressCtrl(driver, 'v');
            await waitWithoutQuestion(driver, (counts) => counts.pictures === 2, 'the pasted picture above the other');
          } finally {
            stopOffering();
          }
        });
      },

      async 'remembering is off by default: the switch is off and the next deletion asks again'() {
        const text = doc('Intro.', TABLE, 'After one.', TABLE, 'The end.');
        await withGuard(text, async ({ driver }) => {
          await backspaceBefore(driver, 'After one.');
          const shown = await waitForDialog(driver, 'table-backspace');
          assert.equal(shown.remember, false);
          assert.deepEqual(await driver.findElements(By.css('[data-testid="delete-conflict-remember"]')), []);
          await choose(driver, 'delete-entire');
          assert.equal((await structureCounts(driver)).tables, 1);
          await backspaceBefore(driver, 'The end.');
          await waitForDialog(driver, 'table-backspace');
          await choose(driver, 'cancel');
          assert.equal((await structureCounts(driver)).tables, 1);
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

      async 'with remembering on, a remembered answer deletes the next table without asking within its time, and asks again after it'() {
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
        }, REMEMBERING);
      },
    },
  };
}
