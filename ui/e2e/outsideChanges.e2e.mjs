// Another program rewrites the open file while the user works: the change is
// merged block by block. The cursor and the undo history stay; the user's
// unsaved edits of other blocks survive; where both changed the same block,
// the two versions are shown side by side and each answer keeps what it says.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { withDocument } from './documentWindow.mjs';
import { clickTestId, pressCtrl, testIdText, typeAtEndOfParagraph, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { sleep, waitFor } from './harness.mjs';

const PARAGRAPHS = Array.from({ length: 10 }, (_, index) => `Paragraph ${index + 1} of the notes.`);
const TEXT = PARAGRAPHS.join('\n\n') + '\n';
const EDITOR_PUSH = 400; // the editor's pause before the session sees an edit

/** The text of the block holding the cursor. */
function cursorBlock(driver) {
  return driver.executeScript(`
    const selection = window.getSelection();
    const node = selection?.focusNode;
    const element = node?.nodeType === 1 ? node : node?.parentElement;
    return element?.closest('p, h1, h2, li')?.textContent ?? null;`);
}

async function undo(driver) {
  await pressCtrl(driver, 'z');
}

async function save(driver) {
  await sleep(EDITOR_PUSH);
  await pressCtrl(driver, 's');
  await waitForTestId(driver, 'notice', (shown) => shown?.includes('已保存'));
}

async function waitForFile(file, expected, what) {
  await waitFor(() => readFileSync(file, 'utf8') === expected, { what });
}

export function outsideChangeCases() {
  return {
    name: 'outside changes',
    async before() {},
    async after() {},
    cases: {
      async 'outside changes: a clean document takes the new block, keeps the cursor, and undo steps back through both'() {
        await withDocument({ text: TEXT, fileName: 'notes.md' }, async ({ driver, file }) => {
          await waitForEditorText(driver, PARAGRAPHS[9], 'the document in the editor');
          await typeAtEndOfParagraph(driver, PARAGRAPHS[1], ' Mine.');
          await save(driver);
          const mine = TEXT.replace(PARAGRAPHS[1], PARAGRAPHS[1] + ' Mine.');
          assert.equal(readFileSync(file, 'utf8'), mine);

          writeFileSync(file, mine.replace(PARAGRAPHS[8], 'Paragraph nine, rewritten by a script.'));
          await waitForEditorText(driver, 'Paragraph nine, rewritten by a script.', 'the new paragraph 9');
          await waitForTestId(driver, 'notice', (shown) => shown === '文件已被外部修改，已自动重新载入');
          assert.equal(await cursorBlock(driver), PARAGRAPHS[1] + ' Mine.', 'the cursor stays in paragraph 2');
          assert.equal(await testIdText(driver, 'dirty-dot'), null, 'the document matches the file');

          // The outside change is one undo step; the user's own edit is the next.
          await undo(driver);
          await waitForEditorText(driver, PARAGRAPHS[8], 'paragraph 9 as it was');
          await undo(driver);
          await waitForEditorText(driver, (text) => !text.includes(' Mine.'), "the user's edit undone");
          await save(driver);
          assert.equal(readFileSync(file, 'utf8'), TEXT, 'two undos give back the original bytes');
        });
      },

      async 'outside changes: an unsaved edit and an outside edit of another block both reach the file'() {
        await withDocument({ text: TEXT, fileName: 'notes.md' }, async ({ driver, file }) => {
          await waitForEditorText(driver, PARAGRAPHS[9], 'the document in the editor');
          await typeAtEndOfParagraph(driver, PARAGRAPHS[1], ' Unsaved.');
          await waitForTestId(driver, 'dirty-dot');
          await sleep(EDITOR_PUSH);
          writeFileSync(file, TEXT.replace(PARAGRAPHS[8], 'Outside edit of paragraph 9.'));
          await waitForEditorText(driver, 'Outside edit of paragraph 9.', 'the outside edit merged');
          await waitForTestId(driver, 'notice', (shown) => shown === '文件已被外部修改，已与未保存的修改合并');
          assert.equal(await testIdText(driver, 'outside-conflict'), null, 'no choice is offered');
          await save(driver);
          assert.equal(readFileSync(file, 'utf8'), TEXT.replace(PARAGRAPHS[1], PARAGRAPHS[1] + ' Unsaved.').replace(PARAGRAPHS[8], 'Outside edit of paragraph 9.'));
        });
      },

      async 'outside changes: both sides changed one block; each answer keeps what it says and merges the rest'() {
        for (const answer of ['conflict-keep-mine', 'conflict-keep-theirs']) {
          await withDocument({ text: TEXT, fileName: 'notes.md' }, async ({ driver, file }) => {
            await waitForEditorText(driver, PARAGRAPHS[9], 'the document in the editor');
            await typeAtEndOfParagraph(driver, PARAGRAPHS[1], ' Mine.');
            await waitForTestId(driver, 'dirty-dot');
            await sleep(EDITOR_PUSH);
            const disk = TEXT.replace(PARAGRAPHS[1], 'Theirs, paragraph 2.').replace(PARAGRAPHS[5], 'Theirs, paragraph 6.');
            writeFileSync(file, disk);
            await waitForTestId(driver, 'outside-conflict');
            assert.equal(await testIdText(driver, 'conflict-mine'), PARAGRAPHS[1] + ' Mine.');
            assert.equal(await testIdText(driver, 'conflict-theirs'), 'Theirs, paragraph 2.');
            await clickTestId(driver, answer);
            await waitForTestId(driver, 'outside-conflict', (shown) => shown === null);
            const expected =
              answer === 'conflict-keep-mine' ? disk.replace('Theirs, paragraph 2.', PARAGRAPHS[1] + ' Mine.') : disk;
            await waitForEditorText(driver, 'Theirs, paragraph 6.', 'the rest of the outside change merged');
            if (answer === 'conflict-keep-mine') {
              await save(driver);
              assert.equal(readFileSync(file, 'utf8'), expected);
            } else {
              // Taking the file's version leaves nothing unsaved: the file stays as the other program wrote it.
              await waitForTestId(driver, 'dirty-dot', (shown) => shown === null);
              await waitForFile(file, expected, 'the file as written outside');
            }
          });
        }
      },
    },
  };
}
