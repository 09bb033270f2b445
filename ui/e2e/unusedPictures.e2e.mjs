// Pictures that no longer belong anywhere, in the real window: a picture
// deleted from the document and saved is offered to the desktop's trash, and
// the press moves it there (into the isolated home's trash), not away.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import { clickTestId, pressCtrl, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { isolatedHome, waitFor } from './harness.mjs';

function writePng(file) {
  mkdirSync(path.dirname(file), { recursive: true });
  const run = spawnSync('convert', ['-size', '30x20', 'xc:tomato', `png:${file}`], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`convert failed: ${run.stderr}`);
}

/** Opens an empty line right before the paragraph holding `marker` and presses Backspace in it. */
async function backspaceBefore(driver, marker) {
  const paragraph = await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[contains(., '${marker}')]`));
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', paragraph);
  await paragraph.click();
  await driver.actions().sendKeys(Key.HOME, Key.ENTER, Key.ARROW_UP, Key.BACK_SPACE).perform();
}

export function unusedPictureCases() {
  return {
    name: 'unused pictures',
    async before() {},
    async after() {},
    cases: {
      async 'unused pictures: deleting the last reference to a picture and saving offers the trash; the press moves it into the trash folder'() {
        const home = isolatedHome();
        const picture = path.join(home.work, 'assets', 'cat.png');
        writePng(picture);
        const bytes = readFileSync(picture);
        const text = 'Intro.\n\n![A cat](assets/cat.png)\n\nAfter picture.\n';
        await withDocument({ text, home, fileName: 'cats.md' }, async ({ driver, file }) => {
          await waitForEditorText(driver, 'After picture.', 'the document in the editor');
          await backspaceBefore(driver, 'After picture.');
          await driver.findElement(By.css('[data-testid="delete-conflict-dialog"] [data-choice="delete-entire"]')).click();
          await pressCtrl(driver, 's');
          await waitFor(() => readFileSync(file, 'utf8') === 'Intro.\n\nAfter picture.\n' || null, { what: 'the document saved without the picture' });

          const offer = await waitForTestId(driver, 'notice', (shown) => shown?.includes('移到回收站？'));
          assert.match(offer, /「cat\.png」已不再被任何文档引用，移到回收站？/);
          // Nothing moves before the press.
          assert.ok(existsSync(picture));
          await clickTestId(driver, 'notice-action');
          await waitForTestId(driver, 'notice', (shown) => shown?.includes('已移到回收站：cat.png'));

          const trash = path.join(home.env.XDG_DATA_HOME, 'Trash');
          assert.equal(existsSync(picture), false, 'the picture left the asset folder');
          assert.deepEqual(readFileSync(path.join(trash, 'files', 'cat.png')), bytes);
          assert.match(readFileSync(path.join(trash, 'info', 'cat.png.trashinfo'), 'utf8'), /^Path=.*cat\.png$/m);
        });
      },
    },
  };
}
