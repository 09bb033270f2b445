// Reformatting in the real window: the file menu's entry shows how many blocks
// would change; cancelling leaves the file alone, confirming rewrites it in the
// fixed style (a save writes exactly that), and one undo brings the file's own
// bytes back.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { waitForNativeTitle } from './appWindow.mjs';
import { withDocument } from './documentWindow.mjs';
import { clickTestId, pressCtrl, PRODUCT, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { waitFor } from './harness.mjs';

// Written in another style: a Setext heading, star bullets, underscores for
// strong emphasis, two blank lines between blocks and CRLF line endings; the
// HTML block stays as it is.
const OTHER_STYLE = [
  'Notes\r\n=====',
  '*  first\r\n*  second',
  'Some __bold__ text.',
  '<div align="center">\r\n  <b>kept</b>\r\n</div>',
  'Plain line.',
].join('\r\n\r\n\r\n') + '\r\n';

const FIXED_STYLE = [
  '# Notes',
  '- first\r\n- second',
  'Some **bold** text.',
  '<div align="center">\r\n  <b>kept</b>\r\n</div>',
  'Plain line.',
].join('\r\n\r\n') + '\r\n';

async function openPreview(driver) {
  await clickTestId(driver, 'file-menu-button');
  await clickTestId(driver, 'file-menu-reformat');
  return waitForTestId(driver, 'reformat-count');
}

async function waitForNoDialog(driver) {
  await waitFor(() => driver.executeScript(`return document.querySelector('[data-testid="reformat-dialog"]') === null`), {
    what: 'the reformat dialog closed',
  });
}

export function reformatCases() {
  return {
    name: 'reformat',
    async before() {},
    async after() {},
    cases: {
      async 'reformat: a file in another style changes only once confirmed, saves in the fixed style, and one undo saves the original bytes'() {
        await withDocument({ text: OTHER_STYLE, fileName: 'notes.md' }, async ({ driver, home, file }) => {
          await waitForEditorText(driver, 'Plain line.');

          // The last block ends the file as the fixed style does: only the four before it change.
          assert.equal(await openPreview(driver), '将重新格式化 4 个块');
          const samples = await driver.executeScript(
            `return [...document.querySelectorAll('[data-testid="reformat-sample"] pre')].map((pre) => pre.textContent)`,
          );
          assert.deepEqual(samples, ['Notes\n=====', '# Notes', '*  first\n*  second', '- first\n- second', 'Some __bold__ text.', 'Some **bold** text.']);
          await clickTestId(driver, 'reformat-cancel');
          await waitForNoDialog(driver);
          await waitForNativeTitle(home, `notes — ${PRODUCT}`);
          await pressCtrl(driver, 's');
          assert.equal(readFileSync(file, 'utf8'), OTHER_STYLE);

          await openPreview(driver);
          await clickTestId(driver, 'reformat-confirm');
          await waitForNoDialog(driver);
          await waitForNativeTitle(home, `● notes — ${PRODUCT}`);
          await pressCtrl(driver, 's');
          await waitFor(() => readFileSync(file, 'utf8') === FIXED_STYLE, { what: 'the file in the fixed style', timeoutMs: 30000 });

          await pressCtrl(driver, 'z');
          await waitForNativeTitle(home, `● notes — ${PRODUCT}`);
          await pressCtrl(driver, 's');
          await waitFor(() => readFileSync(file, 'utf8') === OTHER_STYLE, { what: 'the original bytes', timeoutMs: 30000 });
          // Nothing is left to undo: the reformatting was one step.
          await pressCtrl(driver, 'z');
          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `notes — ${PRODUCT}`);
          assert.equal(readFileSync(file, 'utf8'), OTHER_STYLE);
        });
      },
    },
  };
}
