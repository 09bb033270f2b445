// A user's journeys through the real window: open from the command line,
// edit, save, autosave, outside changes, closing with unsaved edits and a
// new document over unsaved edits. Each journey starts its own window with
// its own HOME and files, and ends it.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import {
  clickTestId,
  documentTitle,
  editorText,
  pressCtrl,
  PRODUCT,
  PROSE,
  QUIET_SETTINGS,
  testIdText,
  typeAtEndOfParagraph,
  waitForEditorText,
  waitForTestId,
  writeSettings,
} from './editorPage.mjs';
import { isolatedHome, sleep, startApp, waitFor } from './harness.mjs';
import {
  mainWindow,
  processAlive,
  requestClose,
  waitForAppWindow,
  waitForExit,
  waitForMainWindow,
  waitForNativeTitle,
} from './appWindow.mjs';
import { pressKeys } from './nativeWindows.mjs';

const UNTITLED = '未命名文档';
const FILE_NAME = '旅程 notes.v2.md';
const STEM = '旅程 notes.v2';
const EDITED_PARAGRAPH = 'Plain paragraph to edit.';
const TYPED = ' more';
const screenshotDir = process.env.QV_SCREENSHOT_DIR ?? '/tmp/qv-journeys-shots';

// Odd but valid Markdown: every block but the edited paragraph is written in
// a form the writer would not choose itself, so a block rewritten by mistake
// shows up as changed bytes. Blocks are one blank line apart and the file ends
// with one line feed, which is the layout a save keeps between blocks.
const FIXTURE = [
  '---\ntitle: 旅程\ntags: [e2e, "odd"]\n---',
  'Odd Title\n=========',
  '* alpha item\n* beta   item\n    lazily continued',
  'Some __bold__ and _emph_ text, a [reference][r] and `code`.',
  '| name |value|\n|:---|---:|\n|中文   | 1 |\n| b |22|',
  '___',
  '    indented code\n    second line',
  '1) one\n2) two',
  '> quoted\nlazy continuation',
  EDITED_PARAGRAPH,
  '<div align="center">html block</div>',
  'Sub heading\n-----------',
  'Closing line with *stars* and a hard  \nbreak.',
  '[r]: https://example.com  "Title"',
].join('\n\n') + '\n';


/** Starts a window on a fresh HOME with the fixture as its start-up file and runs `body`; always ends it. */
async function journey({ settings = QUIET_SETTINGS, text = FIXTURE, fileName = FILE_NAME, otherFiles = {} } = {}, body) {
  const home = isolatedHome();
  const file = path.join(home.work, fileName);
  writeFileSync(file, text);
  // Settings that name files of the journey's folder are made once it exists.
  if (settings) writeSettings(home, typeof settings === 'function' ? settings(home) : settings);
  for (const [name, content] of Object.entries(otherFiles)) writeFileSync(path.join(home.work, name), content);
  const app = await startApp({ home, appArgs: [file] });
  let window = null;
  try {
    window = await waitForMainWindow(home);
    await body({ driver: app.driver, home, file, window });
  } catch (error) {
    const output = app.output.text.trim();
    if (output) error.message += `\n--- app output (tail) ---\n${output.slice(-3000)}`;
    throw error;
  } finally {
    await app.close();
    if (window?.pid && processAlive(window.pid)) {
      try {
        process.kill(window.pid, 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
  }
}

/** How far the editor's scrolling column is scrolled. */
function editorScrollTop(driver) {
  return driver.executeScript(`
    let element = document.querySelector(arguments[0]);
    while (element && !['auto', 'scroll'].includes(getComputedStyle(element).overflowY)) element = element.parentElement;
    return element ? element.scrollTop : window.scrollY;`, PROSE);
}

async function waitForFixtureShown(driver, home) {
  await waitForEditorText(driver, EDITED_PARAGRAPH, 'the start-up document in the editor');
  await waitForEditorText(driver, 'Closing line with', 'the last block in the editor');
  await waitForNativeTitle(home, `${STEM} — ${PRODUCT}`);
}

async function waitForDirty(driver, home) {
  await waitForNativeTitle(home, `● ${STEM} — ${PRODUCT}`);
  await waitForTestId(driver, 'dirty-dot');
}

async function waitForClean(driver, home) {
  await waitForNativeTitle(home, `${STEM} — ${PRODUCT}`);
  await waitForTestId(driver, 'dirty-dot', (text) => text === null);
}

function blocksOf(text) {
  return text.split('\n\n');
}

/** Fails with the blocks that differ, not only "texts differ". */
function assertSameBlocks(actual, expected) {
  if (actual === expected) return;
  const a = blocksOf(actual);
  const e = blocksOf(expected);
  const differing = [];
  for (let i = 0; i < Math.max(a.length, e.length); i += 1) {
    if (a[i] !== e[i]) differing.push(`block ${i}: expected ${JSON.stringify(e[i])}, found ${JSON.stringify(a[i])}`);
  }
  assert.fail(`the saved file differs from the expected bytes:\n${differing.join('\n')}`);
}

async function screenshot(driver, name) {
  // The editor's blocks are painted a moment after they enter the document.
  await sleep(1500);
  mkdirSync(screenshotDir, { recursive: true });
  const target = path.join(screenshotDir, `${name}.png`);
  // A picture is for people to look at, never a check. The engine sometimes
  // draws no frame for it (seen with the close dialog open, after a window
  // was started without automation): the journey goes on without one.
  const shot = await Promise.race([driver.takeScreenshot(), sleep(15000).then(() => null)]);
  if (shot === null) return console.log(`       (no screenshot ${name}: the engine drew no frame within 15 s)`);
  writeFileSync(target, Buffer.from(shot, 'base64'));
  console.log(`       (screenshot ${target})`);
}

async function noticeText(driver) {
  return driver.executeScript(
    'const e = document.querySelector(\'[data-testid="notice"] .qv-notice-text\'); return e ? e.textContent : null;',
  );
}

async function waitForNotice(driver, expected) {
  let last = null;
  try {
    await waitFor(async () => (last = await noticeText(driver)) === expected, { what: 'notice' });
  } catch {
    throw new Error(`notice ${JSON.stringify(expected)} not shown; last ${JSON.stringify(last)}`);
  }
}

/** Each code block as shown: its label, its number of coloured tokens and the colours of its first few. */
function codeBlocksShown(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('${PROSE} pre')].map((pre) => {
      const tokens = [...pre.querySelectorAll('span.shiki-token')];
      return {
        label: pre.querySelector('[data-testid="code-block-lang"]')?.textContent ?? null,
        tokens: tokens.length,
        colours: tokens.slice(0, 8).map((token) => token.style.color).join(' '),
        firstToken: tokens[0]?.textContent ?? null,
      };
    });`);
}

/** Puts the caret at the start or end of the line of the `index`th code block that starts, after its indent, with `line`. */
async function caretInCode(driver, index, line, where) {
  await driver.executeScript(
    `const [index, line, where] = arguments;
    const code = document.querySelectorAll('${PROSE} pre code')[index];
    const texts = [];
    const walker = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) if (!node.parentElement.closest('.qv-code-lang')) texts.push(node);
    const whole = texts.map((node) => node.data).join('');
    const lineStart = whole.split('\\n').findIndex((text) => text.trimStart().startsWith(line));
    let offset = whole.split('\\n').slice(0, lineStart).reduce((sum, text) => sum + text.length + 1, 0);
    if (where === 'end') offset += whole.split('\\n')[lineStart].length;
    let node = texts[0];
    for (const candidate of texts) {
      node = candidate;
      if (offset <= candidate.data.length) break;
      offset -= candidate.data.length;
    }
    code.closest('[contenteditable="true"]').focus();
    const range = document.createRange();
    range.setStart(node, offset);
    range.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(range);`,
    index,
    line,
    where,
  );
  // The editor reads the new selection on the next selection event.
  await sleep(150);
}

/** Clicks a button that ends the program; the click's own answer may be lost with the window. */
async function clickAndExpectExit(driver, testid, pid) {
  await clickTestId(driver, testid).catch(() => {});
  await waitForExit(pid);
}

/**
 * Each formula element as the user sees it: the source it was drawn from, the
 * size of KaTeX's MathML copy (hidden by its stylesheet: at most 1 px) and of
 * its typeset copy, and the error face's texts.
 */
async function formulaFaces(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('${PROSE} [data-testid^="math-"]')].map((element) => {
      const size = (selector) => {
        const part = element.querySelector(selector);
        if (!part) return null;
        const rect = part.getBoundingClientRect();
        return [Math.round(rect.width), Math.round(rect.height)];
      };
      return {
        kind: element.dataset.testid,
        annotation: element.querySelector('.katex-mathml annotation')?.textContent ?? null,
        mathml: size('.katex-mathml'),
        typeset: size('.katex-html'),
        error: element.querySelector('.qv-math-error')?.textContent ?? null,
        source: element.querySelector('.qv-math-source')?.textContent ?? null,
      };
    });`);
}

/** Waits until every formula element is typeset or shows its error face, and answers the faces. */
async function waitForFormulaFaces(driver, count) {
  return waitFor(
    async () => {
      const faces = await formulaFaces(driver);
      const drawn = faces.filter((face) => face.annotation !== null || face.error !== null);
      return faces.length === count && drawn.length === count ? faces : null;
    },
    { timeoutMs: 20000, what: `${count} formulas typeset or showing their error` },
  );
}

/** Asserts that a typeset formula shows once: its typeset copy has a size, its MathML copy none. */
function assertShownOnce(face) {
  assert.ok(face.typeset && face.typeset[0] > 4 && face.typeset[1] > 4, `${face.annotation}: typeset copy ${face.typeset}`);
  assert.ok(face.mathml && face.mathml[0] <= 1 && face.mathml[1] <= 1, `${face.annotation}: MathML copy shows at ${face.mathml}`);
}

export function journeyCases() {
  return {
    name: 'journeys',
    async before() {},
    async after() {},
    cases: {
      async 'a Markdown path on the command line opens in the editor under its own title; a clean window closes at once'() {
        await journey({}, async ({ driver, home, window }) => {
          await waitForFixtureShown(driver, home);
          assert.equal(await documentTitle(driver), `${STEM} — ${PRODUCT}`);
          assert.equal(await testIdText(driver, 'status-title'), FILE_NAME);
          assert.equal(await testIdText(driver, 'dirty-dot'), null);
          await waitForNotice(driver, `已打开「${FILE_NAME}」`);
          // The count runs once the document is on screen: every fixture block is one top-level block.
          const counts = ` · ${[...FIXTURE].length} 字符 · ${FIXTURE.split('\n\n').length} 块`;
          await waitFor(async () => (await testIdText(driver, 'stats'))?.endsWith(counts), {
            timeoutMs: 10000,
            what: `the status bar's counts ending in "${counts}"`,
          });
          const shown = await editorText(driver);
          for (const piece of ['Odd Title', 'alpha item', 'bold', '中文', 'indented code', 'quoted', 'Sub heading']) {
            assert.ok(shown.includes(piece), `the editor lacks ${piece}`);
          }
          await screenshot(driver, 'frame-light');
          requestClose(window);
          await waitForExit(window.pid);
        });
      },

      async 'formulas are typeset once the typesetter has loaded on demand, with its stylesheet and fonts, and the document stays clean'() {
        const text = 'Inline $a^2 + b^2$ in a line.\n\n$$\n\\frac{1}{2}\n$$\n\nAfter the formulas.\n';
        await journey({ text, fileName: 'formulas.md' }, async ({ driver, home }) => {
          await waitForEditorText(driver, 'After the formulas.', 'the document in the editor');
          const typeset = await waitFor(
            () =>
              driver.executeScript(`
                const inline = document.querySelector('${PROSE} .qv-math-inline .katex');
                const block = document.querySelector('${PROSE} .qv-math-block .katex-display');
                if (!inline || !block) return null;
                const mathml = getComputedStyle(block.querySelector('.katex-mathml')).position;
                const fonts = [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'KaTeX_Main' && f.status === 'loaded');
                return fonts.length > 0 ? { mathml, source: block.closest('[data-latex]').getAttribute('data-latex') } : null;`),
            { timeoutMs: 20000, what: 'typeset formulas with KaTeX fonts loaded' },
          );
          // The stylesheet hides KaTeX's MathML copy; without it the formula shows twice.
          assert.equal(typeset.mathml, 'absolute');
          assert.equal(typeset.source, '\\frac{1}{2}');
          await waitForNativeTitle(home, `formulas — ${PRODUCT}`);
          assert.equal(await testIdText(driver, 'dirty-dot'), null);
        });
      },

      async 'code blocks show their language and colours that follow the theme; typing recolours after the pause, Tab indents, and saving changes only the edited block'() {
        const blocks = [
          'Code below.',
          '```typescript\nconst answer: number = 42;\nfunction twice(x: number) {\nreturn x * 2;\n}\n```',
          '```python\ndef f(x):\n    return x * 2\n```',
          '```nosuchlanguage\nplain words\n```',
          '```\nno language\n```',
          'After the code.',
        ];
        const text = blocks.join('\n\n') + '\n';
        await journey({ text, fileName: 'code.md' }, async ({ driver, file }) => {
          await waitForEditorText(driver, 'After the code.', 'the document in the editor');
          const light = await waitFor(async () => {
            const shown = await codeBlocksShown(driver);
            return shown[0].tokens > 0 && shown[1].tokens > 0 ? shown : null;
          }, { what: 'coloured code blocks' });
          assert.deepEqual(light.map((block) => block.label), ['typescript', 'python', 'nosuchlanguage', null]);
          assert.deepEqual(light.map((block) => block.tokens > 0), [true, true, false, false]);
          // The first line a grammar meets is tokenised whole, not cut short while its patterns compile.
          assert.equal(light[0].firstToken, 'const');
          await screenshot(driver, 'code-light');

          // What the settings store does when the page theme changes.
          const setTheme = (theme) => driver.executeScript('document.documentElement.setAttribute("data-theme", arguments[0])', theme);
          await setTheme('dark');
          const dark = await waitFor(async () => {
            const shown = await codeBlocksShown(driver);
            return shown[0].colours !== light[0].colours && shown[1].colours !== light[1].colours ? shown : null;
          }, { what: 'code recoloured for the dark theme' });
          assert.equal(dark[2].tokens, 0);
          await screenshot(driver, 'code-dark');
          await setTheme('light');
          await waitFor(async () => (await codeBlocksShown(driver))[0].colours === light[0].colours, { what: 'light colours back' });

          // Tab and Shift+Tab on one line, then on two selected lines.
          await caretInCode(driver, 0, 'return x * 2;', 'start');
          await driver.actions().sendKeys(Key.TAB, Key.TAB).keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
          await waitForEditorText(driver, '{\n  return x * 2;\n}', 'the line indented by two spaces');
          await caretInCode(driver, 0, 'const answer', 'start');
          await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.DOWN).keyUp(Key.SHIFT).sendKeys(Key.TAB).perform();
          await waitForEditorText(driver, '  const answer: number = 42;\n  function twice', 'both selected lines indented');
          await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
          await waitForEditorText(driver, 'const answer: number = 42;\nfunction twice', 'both lines back');

          await caretInCode(driver, 0, 'return x * 2;', 'end');
          await driver.actions().sendKeys(' // done').perform();
          await waitFor(
            () =>
              driver.executeScript(
                `return [...document.querySelectorAll('${PROSE} pre')[0].querySelectorAll('span.shiki-token')].some((span) => span.textContent.includes('done'));`,
              ),
            { what: 'the typed comment coloured after the pause' },
          );
          await pressCtrl(driver, 's');
          await waitForNotice(driver, '已保存「code.md」');
          const expected = text.replace('\nreturn x * 2;\n', '\n  return x * 2; // done\n');
          assertSameBlocks(readFileSync(file, 'utf8'), expected);
          assert.ok(readFileSync(file).equals(Buffer.from(expected, 'utf8')));
        });
      },

      async 'formulas show once; a click opens the source field and a commit saves the new source, every other byte kept'() {
        const text = [
          '# Formulas',
          'Inline $a^2 + b^2$ in a line.',
          '$$\n\\frac{1}{2}\n$$',
          'Kept   $x_1$   *as* written.',
          'After the formulas.',
        ].join('\n\n') + '\n';
        await journey({ text, fileName: 'formulas.md' }, async ({ driver, home, file }) => {
          await waitForEditorText(driver, 'After the formulas.', 'the document in the editor');
          const faces = await waitForFormulaFaces(driver, 3);
          assert.deepEqual(faces.map((face) => [face.kind, face.annotation]), [
            ['math-inline', 'a^2 + b^2'],
            ['math-block', '\\frac{1}{2}'],
            ['math-inline', 'x_1'],
          ]);
          faces.forEach(assertShownOnce);
          const sheets = await driver.executeScript(
            "return [...document.styleSheets].some((sheet) => [...sheet.cssRules].some((rule) => rule.selectorText === '.katex .katex-mathml'))",
          );
          assert.equal(sheets, true, "KaTeX's stylesheet is not in the page");
          await screenshot(driver, 'formulas-typeset');

          await driver.findElement(By.css(`${PROSE} [data-testid="math-inline"]`)).click();
          const inlineField = await driver.findElement(By.css('[data-testid="math-inline-source"]'));
          assert.equal(await inlineField.getAttribute('value'), 'a^2 + b^2');
          assert.equal(await driver.executeScript('return document.activeElement?.dataset.testid'), 'math-inline-source');
          await driver.actions().sendKeys('c^2').sendKeys(Key.ENTER).perform();
          await waitForTestId(driver, 'math-inline-source', (shown) => shown === null);

          await driver.findElement(By.css(`${PROSE} [data-testid="math-block"]`)).click();
          await waitForTestId(driver, 'math-block-source');
          // A plain Enter is a line break in the block's field; Ctrl+Enter commits.
          await driver.actions().sendKeys('\\sqrt{2}', Key.ENTER, '+ 1').perform();
          await screenshot(driver, 'formula-block-field');
          await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
          await waitForTestId(driver, 'math-block-source', (shown) => shown === null);

          const edited = await waitForFormulaFaces(driver, 3);
          assert.deepEqual(edited.map((face) => face.annotation), ['c^2', '\\sqrt{2}\n+ 1', 'x_1']);
          edited.forEach(assertShownOnce);
          await waitForNativeTitle(home, `● formulas — ${PRODUCT}`);
          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `formulas — ${PRODUCT}`);
          // Replacements as functions: "$$" in a replacement string means one "$".
          const expected = text
            .replace('$a^2 + b^2$', () => '$c^2$')
            .replace('$$\n\\frac{1}{2}\n$$', () => '$$\n\\sqrt{2}\n+ 1\n$$');
          assertSameBlocks(readFileSync(file, 'utf8'), expected);
          assert.ok(readFileSync(file).equals(Buffer.from(expected, 'utf8')));
        });
      },

      async 'an invalid formula shows its error and its source, and a save keeps the source byte for byte'() {
        const text = ['Broken $\\frac{1$ inline', '$$\n\\sqrt{\n$$', 'Edited line'].join('\n\n') + '\n';
        await journey({ text, fileName: 'broken.md' }, async ({ driver, home, file }) => {
          await waitForEditorText(driver, 'Edited line', 'the document in the editor');
          const faces = await waitForFormulaFaces(driver, 2);
          assert.deepEqual(
            faces.map((face) => [face.kind, face.source]),
            [
              ['math-inline', '\\frac{1'],
              ['math-block', '\\sqrt{'],
            ],
          );
          for (const face of faces) assert.match(face.error, /^公式错误：KaTeX parse error: /);
          await screenshot(driver, 'formulas-invalid');

          // Typing in the broken formula's own paragraph makes it written anew;
          // the click lands at the line's start, away from the long error face.
          const broken = await driver.findElement(By.xpath("//*[contains(@class, 'qv-prose')]//p[contains(., 'Broken')]"));
          const { width, height } = await broken.getRect();
          await driver.actions().move({ origin: broken, x: -Math.floor(width / 2) + 2, y: -Math.floor(height / 2) + 8 }).click().perform();
          await driver.actions().sendKeys(Key.HOME, 'Now ').perform();
          await typeAtEndOfParagraph(driver, 'Edited line', TYPED);
          await waitForNativeTitle(home, `● broken — ${PRODUCT}`);
          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `broken — ${PRODUCT}`);
          const expected = `Now ${text}`.replace('Edited line', `Edited line${TYPED}`);
          assertSameBlocks(readFileSync(file, 'utf8'), expected);
        });
      },

      async 'typing marks the title dirty and Ctrl+S rewrites only the edited block'() {
        await journey({}, async ({ driver, home, file }) => {
          await waitForFixtureShown(driver, home);
          await typeAtEndOfParagraph(driver, EDITED_PARAGRAPH, TYPED);
          await waitForDirty(driver, home);
          assert.equal(readFileSync(file, 'utf8'), FIXTURE, 'nothing is written before saving');
          await pressCtrl(driver, 's');
          await waitForClean(driver, home);
          await waitForNotice(driver, `已保存「${FILE_NAME}」`);
          const expected = FIXTURE.replace(EDITED_PARAGRAPH, EDITED_PARAGRAPH + TYPED);
          assertSameBlocks(readFileSync(file, 'utf8'), expected);
          assert.ok(readFileSync(file).equals(Buffer.from(expected, 'utf8')));
        });
      },

      async 'autosave writes after a short idle time, without Ctrl+S and without a notice'() {
        const settings = { autosave: { enabled: true, intervalMs: 1000 } };
        await journey({ settings }, async ({ driver, home, file }) => {
          await waitForFixtureShown(driver, home);
          await typeAtEndOfParagraph(driver, EDITED_PARAGRAPH, TYPED);
          const notices = new Set();
          await waitFor(
            async () => {
              notices.add(await noticeText(driver));
              return readFileSync(file, 'utf8') !== FIXTURE;
            },
            { timeoutMs: 30000, what: 'the autosave on disk' },
          );
          await waitForClean(driver, home);
          for (let i = 0; i < 10; i += 1) {
            notices.add(await noticeText(driver));
            await sleep(100);
          }
          assertSameBlocks(readFileSync(file, 'utf8'), FIXTURE.replace(EDITED_PARAGRAPH, EDITED_PARAGRAPH + TYPED));
          const saved = [...notices].filter((text) => text?.startsWith('已保存'));
          assert.deepEqual(saved, [], 'autosave showed a save notice');
        });
      },

      async 'an outside change reloads a clean document; one to the block being edited is offered side by side'() {
        await journey({}, async ({ driver, home, file }) => {
          await waitForFixtureShown(driver, home);
          const firstOutside = FIXTURE.replace('Closing line with', 'Changed outside, closing line with');
          writeFileSync(file, firstOutside);
          await waitForEditorText(driver, 'Changed outside, closing line with', 'the outside change in the editor');
          await waitForNotice(driver, '文件已被外部修改，已自动重新载入');
          await waitForClean(driver, home);

          await typeAtEndOfParagraph(driver, EDITED_PARAGRAPH, TYPED);
          await waitForDirty(driver, home);
          const secondOutside = firstOutside.replace('Sub heading', 'Second outside heading').replace(EDITED_PARAGRAPH, 'Rewritten outside.');
          writeFileSync(file, secondOutside);
          await waitForTestId(driver, 'external-change', (text) => text?.includes('文件已被外部修改，是否重新载入？'));
          assert.equal(await testIdText(driver, 'conflict-mine'), EDITED_PARAGRAPH + TYPED);
          assert.equal(await testIdText(driver, 'conflict-theirs'), 'Rewritten outside.');
          await screenshot(driver, 'external-change-light');
          const offered = await editorText(driver);
          assert.ok(offered.includes(EDITED_PARAGRAPH + TYPED), 'the local edit must stay while the change is offered');
          assert.ok(!offered.includes('Second outside heading'), 'a dirty document must not reload by itself');

          await clickTestId(driver, 'conflict-keep-theirs');
          await waitForEditorText(driver, 'Second outside heading', 'the disk text after 采用磁盘上的版本');
          await waitForClean(driver, home);
          await waitForTestId(driver, 'external-change', (text) => text === null);
          await waitForNotice(driver, '已重新载入磁盘上的最新内容');
          assert.ok(!(await editorText(driver)).includes(EDITED_PARAGRAPH + TYPED));
          assert.equal(readFileSync(file, 'utf8'), secondOutside, 'reloading writes nothing');
        });
      },

      async 'closing with unsaved edits: Escape and 继续编辑 keep window and edits, 不保存并关闭 closes without writing'() {
        await journey({}, async ({ driver, home, file, window }) => {
          await waitForFixtureShown(driver, home);
          await typeAtEndOfParagraph(driver, EDITED_PARAGRAPH, TYPED);
          await waitForDirty(driver, home);
          const keptOpen = async (how) => {
            await waitForTestId(driver, 'close-dialog', (text) => text === null);
            await sleep(1000);
            assert.ok(processAlive(window.pid), `the window closed after ${how}`);
            assert.ok(mainWindow(home), `the main window is gone after ${how}`);
            assert.ok((await editorText(driver)).includes(EDITED_PARAGRAPH + TYPED), `the edit is gone after ${how}`);
            await waitForDirty(driver, home);
          };

          // A second request while the dialog asks is refused, not queued.
          requestClose(window);
          requestClose(window);
          const subtitle = await waitForTestId(driver, 'close-dialog', (text) => text?.includes('还有未保存的修改'));
          assert.ok(String(subtitle).includes(`关闭「${FILE_NAME}」之前要保存吗？`), subtitle);
          await screenshot(driver, 'close-dialog-light');
          assert.equal(await driver.executeScript('return document.querySelectorAll(\'[data-testid="close-dialog"]\').length'), 1);
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await keptOpen('Escape');

          requestClose(window);
          await waitForTestId(driver, 'close-dialog');
          await clickTestId(driver, 'close-cancel');
          await keptOpen('继续编辑');

          requestClose(window);
          await waitForTestId(driver, 'close-dialog');
          await clickAndExpectExit(driver, 'close-discard', window.pid);
          assert.equal(readFileSync(file, 'utf8'), FIXTURE, '不保存并关闭 wrote the file');
        });
      },

      async 'closing with unsaved edits: 保存并关闭 writes the edit, then closes'() {
        await journey({}, async ({ driver, home, file, window }) => {
          await waitForFixtureShown(driver, home);
          await typeAtEndOfParagraph(driver, EDITED_PARAGRAPH, TYPED);
          await waitForDirty(driver, home);
          requestClose(window);
          await waitForTestId(driver, 'close-dialog');
          await clickAndExpectExit(driver, 'close-save', window.pid);
          assertSameBlocks(readFileSync(file, 'utf8'), FIXTURE.replace(EDITED_PARAGRAPH, EDITED_PARAGRAPH + TYPED));
        });
      },

      async 'another file or a new document over unsaved edits asks with the page\'s dialog: Escape keeps the edits, Return saves them first'() {
        const other = 'other.md';
        const settings = (home) => ({ ...QUIET_SETTINGS, recentFiles: [path.join(home.work, other)], sidebar: { visible: true, tab: 'files' } });
        await journey({ settings, otherFiles: { [other]: 'Other file.\n' } }, async ({ driver, home, file, window }) => {
          const otherFile = path.join(home.work, other);
          await waitForFixtureShown(driver, home);
          await typeAtEndOfParagraph(driver, EDITED_PARAGRAPH, TYPED);
          await waitForDirty(driver, home);

          await pressCtrl(driver, 'n');
          await waitForTestId(driver, 'close-dialog', (text) => text?.includes(`新建文档之前要保存「${FILE_NAME}」吗？`));
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitForTestId(driver, 'close-dialog', (text) => text === null);
          assert.ok((await editorText(driver)).includes(EDITED_PARAGRAPH + TYPED), 'Escape lost the edits');
          await waitForDirty(driver, home);

          // The sidebar's recent files replace the document too; Return is the default answer and saves.
          await driver.findElement(By.css(`[data-testid="recent-side-row"][data-path="${otherFile}"]`)).click();
          await waitForTestId(driver, 'close-dialog', (text) => text?.includes(`打开「${other}」之前要保存「${FILE_NAME}」吗？`));
          await screenshot(driver, 'unsaved-dialog-opening-another');
          await driver.actions().sendKeys(Key.RETURN).perform();
          await waitForEditorText(driver, (text) => text.includes('Other file.'), 'the other file in the editor');
          await waitForNativeTitle(home, `other — ${PRODUCT}`);
          assertSameBlocks(readFileSync(file, 'utf8'), FIXTURE.replace(EDITED_PARAGRAPH, EDITED_PARAGRAPH + TYPED));

          // 不保存 gives the edits up, and only then.
          await driver.findElement(By.css(PROSE)).click();
          await driver.actions().sendKeys(' changed').perform();
          await waitForNativeTitle(home, `● other — ${PRODUCT}`);
          await pressCtrl(driver, 'n');
          await waitForTestId(driver, 'close-dialog');
          await clickTestId(driver, 'close-discard');
          await waitForNativeTitle(home, `${UNTITLED} — ${PRODUCT}`);
          await waitForEditorText(driver, (text) => text.trim() === '', 'an empty editor');
          assert.equal(readFileSync(otherFile, 'utf8'), 'Other file.\n', '不保存 wrote the file');

          // Closing an untitled draft with 保存并关闭 asks where to save; a
          // cancelled picker brings the question back.
          await driver.findElement(By.css(PROSE)).click();
          await driver.actions().sendKeys('Draft').perform();
          await waitForNativeTitle(home, `● ${UNTITLED} — ${PRODUCT}`);
          requestClose(window);
          await waitForTestId(driver, 'close-dialog');
          await clickTestId(driver, 'close-save');
          await pressKeys(String((await waitForAppWindow(home, '保存 Markdown 文件')).id), 'Escape');
          await waitForTestId(driver, 'close-dialog', (text) => text?.includes('选择「不保存并关闭」会丢掉这次的修改。'));
          assert.ok(processAlive(window.pid), 'a cancelled save picker closed the window');

          // The picker proposes 未命名文档.md in the folder last used.
          await clickTestId(driver, 'close-save');
          await pressKeys(String((await waitForAppWindow(home, '保存 Markdown 文件')).id), 'Return');
          await waitForExit(window.pid);
          assert.equal(readFileSync(path.join(home.work, `${UNTITLED}.md`), 'utf8'), 'Draft\n');
        });
      },

      async 'a file opened after another starts at its top, not where the other was left'() {
        const long = (name) => Array.from({ length: 150 }, (_, i) => `${name} paragraph ${i + 1}.`).join('\n\n') + '\n';
        const settings = (home) => ({ ...QUIET_SETTINGS, recentFiles: [path.join(home.work, 'second.md')], sidebar: { visible: true, tab: 'files' } });
        await journey({ settings, text: long('First'), fileName: 'first.md', otherFiles: { 'second.md': long('Second') } }, async ({ driver, home }) => {
          await waitForEditorText(driver, 'First paragraph 150.', 'the first file in the editor');
          await driver.findElement(By.css(PROSE)).click();
          await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
          await waitFor(async () => (await editorScrollTop(driver)) > 1000, { what: 'the first file scrolled to its end' });

          await driver.findElement(By.css(`[data-testid="recent-side-row"][data-path="${path.join(home.work, 'second.md')}"]`)).click();
          await waitForEditorText(driver, 'Second paragraph 150.', 'the second file in the editor');
          await waitForNativeTitle(home, `second — ${PRODUCT}`);
          assert.equal(await editorScrollTop(driver), 0, 'the second file opened scrolled down');
          // The cursor waits at the start: what is typed next lands in the first paragraph.
          await driver.executeScript('document.querySelector(arguments[0]).focus()', PROSE);
          await driver.actions().sendKeys('New. ').perform();
          await waitForEditorText(driver, 'New. Second paragraph 1.', 'the typing at the start of the second file');
          assert.equal(await editorScrollTop(driver), 0, 'typing at the start scrolled away');
        });
      },

      async 'the frame in the dark theme'() {
        await journey({ settings: { ...QUIET_SETTINGS, theme: 'dark' } }, async ({ driver, home }) => {
          await waitForFixtureShown(driver, home);
          assert.equal(await driver.executeScript('return document.documentElement.dataset.theme'), 'dark');
          await screenshot(driver, 'frame-dark');
        });
      },
    },
  };
}
