// The Git panel on a real repository: an edited and saved document shows as
// an unstaged change with its diff, and a change mark beside the edited block
// tells what the commit held there; staged from the panel and committed, the
// work tree is clean, git holds the commit and the mark is gone.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key, Origin } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import { PROSE, pressCtrl, typeAtEndOfParagraph, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { isolatedHome, waitFor } from './harness.mjs';

function git(dir, ...args) {
  const run = spawnSync('git', ['-C', dir, ...args], {
    encoding: 'utf8',
    env: { ...process.env, GIT_CONFIG_NOSYSTEM: '1', HOME: dir, LC_ALL: 'C' },
  });
  if (run.status !== 0) throw new Error(`git ${args.join(' ')}: ${run.stderr}`);
  return run.stdout;
}

/** The panel's change rows as "path side letter". */
function changeRows(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="git-change"]')].map((row) =>
      [row.dataset.path, row.dataset.staged === 'true' ? 'staged' : 'unstaged', row.querySelector('.qv-git-letter')?.textContent].join(' '));`);
}

/** The change marks as "kind text", in document order. */
function changeMarks(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('${PROSE} > .qv-change')].map((block) =>
      block.className.replace(/.*qv-change--(\\w+).*/, '$1') + ' ' + block.textContent);`);
}

/** Waits until `read` gives `expected`; a timeout tells what it gave last. */
async function waitForList(driver, read, expected, what) {
  let last = null;
  try {
    await waitFor(async () => JSON.stringify((last = await read(driver))) === JSON.stringify(expected), { what });
  } catch {
    throw new Error(`${what}: found ${JSON.stringify(last)}`);
  }
}

/** Presses the bar beside the first marked block, in the margin left of the text. */
async function pressFirstMark(driver) {
  const point = await driver.executeScript(`
    const box = document.querySelector('${PROSE} > .qv-change').getBoundingClientRect();
    return { x: Math.round(box.left - 7), y: Math.round(box.top + box.height / 2) };`);
  await driver.actions().move({ origin: Origin.VIEWPORT, x: point.x, y: point.y }).click().perform();
}

export function gitPanelCases() {
  return {
    name: 'Git panel',
    async before() {},
    async after() {},
    cases: {
      async 'an edited document is staged and committed from the panel'() {
        const home = isolatedHome();
        const text = '# Notes\n\nFirst paragraph.\n\nSecond paragraph.\n';
        git(home.work, 'init', '-q', '-b', 'main');
        git(home.work, 'config', 'user.name', 'Test User');
        git(home.work, 'config', 'user.email', 'test@example.invalid');
        await withDocument({ text, home, fileName: 'notes.md' }, async ({ driver }) => {
          await waitForEditorText(driver, 'Second paragraph.');
          // The document's first commit happens outside, as a writer's would.
          git(home.work, 'add', 'notes.md');
          git(home.work, 'commit', '-q', '-m', 'first');
          await typeAtEndOfParagraph(driver, 'First paragraph.', ' Edited here.');
          await pressCtrl(driver, 's');
          await waitFor(() => git(home.work, 'status', '--porcelain').includes(' M notes.md'), { what: 'the save on disk' });
          await waitForList(driver, changeMarks, ['changed First paragraph. Edited here.'], 'the mark beside the edited block only');
          await pressFirstMark(driver);
          await waitForTestId(driver, 'committed-text', (value) => value === 'First paragraph.');
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitFor(async () => (await driver.findElements(By.css('[data-testid="committed-block"]'))).length === 0, {
            what: 'the committed text closed by Escape',
          });

          await driver.findElement(By.css('[title="打开 Git 面板（提交变更）"]')).click();
          await waitForTestId(driver, 'git-panel');
          await waitForList(driver, changeRows, ['notes.md unstaged 改'], 'the unstaged change');
          await driver.findElement(By.css('[data-testid="git-change"][data-path="notes.md"]')).click();
          const diff = await waitForTestId(driver, 'git-diff', (value) => value?.includes('+First paragraph. Edited here.'));
          assert.ok(diff.includes('-First paragraph.'), diff);

          await driver.findElement(By.css('[data-testid="git-stage-toggle"]')).click();
          await waitForList(driver, changeRows, ['notes.md staged 改'], 'the staged change');
          const message = await driver.findElement(By.css('[data-testid="git-commit-message"]'));
          await message.click();
          await driver.actions().sendKeys('Edit the first paragraph').perform();
          await driver.findElement(By.css('[data-testid="git-commit"]')).click();
          await waitForTestId(driver, 'git-clean');
          assert.equal(git(home.work, 'log', '-1', '--format=%s').trim(), 'Edit the first paragraph');
          assert.equal(git(home.work, 'status', '--porcelain'), '');
          await waitForList(driver, changeMarks, [], 'no marks after the commit');

          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitFor(async () => (await driver.findElements(By.css('[data-testid="git-panel"]'))).length === 0, {
            what: 'the panel closed by Escape',
          });

          // Another program edits the file twice; the second edit leaves its Git state as it was.
          const file = path.join(home.work, 'notes.md');
          writeFileSync(file, readFileSync(file, 'utf8').replace('Second paragraph.', 'Second, from outside.'));
          await waitForList(driver, changeMarks, ['changed Second, from outside.'], 'the mark beside the block changed outside');
          writeFileSync(file, readFileSync(file, 'utf8').replace('# Notes', '# Notes, retitled'));
          await waitForList(driver, changeMarks, ['changed Notes, retitled', 'changed Second, from outside.'], 'the marks after a second outside edit');
        });
      },
    },
  };
}
