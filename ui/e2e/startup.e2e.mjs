// Starting the program as people do: a file name typed in a terminal
// (relative, under ~, not there yet, in a folder that is not there), a file:
// address from a launcher, and no file at all after a day's work, which
// brings back the folder and the document where the user left them.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { By } from 'selenium-webdriver';
import { appWindows, mainWindow, requestClose, waitForExit, waitForMainWindow } from './appWindow.mjs';
import {
  clickTestId,
  PRODUCT,
  PROSE,
  pressCtrl,
  QUIET_SETTINGS,
  storedSettings,
  testIdText,
  waitForEditorText,
  waitForTestId,
  writeSettings,
} from './editorPage.mjs';
import { isolatedHome, sleep, startApp, waitFor } from './harness.mjs';

const UNTITLED = '未命名文档';
// 1×1 transparent PNG
const DOT_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

/** Starts the window on `home` with `args` (from `cwd`), runs `body` and ends the window; keeps HOME. */
async function inWindow(home, args, body, { cwd } = {}) {
  const app = await startApp({ home, appArgs: args, cwd });
  try {
    const window = await waitForMainWindow(home);
    await body({ driver: app.driver, window });
  } catch (error) {
    error.message += `\n--- app output (tail) ---\n${app.output.text.trim().slice(-3000)}`;
    throw error;
  } finally {
    await app.close({ keepHome: true });
  }
}

/** Closes the window as the user does, with nothing unsaved, and waits for the process to end. */
async function closeAsUser(home, window) {
  requestClose(mainWindow(home) ?? window);
  await waitForExit(window.pid);
}

/** The text of the first paragraph at the top of the editor's scrolling area. */
function paragraphAtTop(driver) {
  return driver.executeScript(`
    const prose = document.querySelector(arguments[0]);
    let scroller = prose.parentElement;
    while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
    const top = scroller.getBoundingClientRect().top;
    const first = [...prose.querySelectorAll(':scope > p')].find((p) => p.getBoundingClientRect().bottom > top + 1);
    return first ? first.textContent : null;`, PROSE);
}

/** Scrolls the editor so that the paragraph starting with `marker` is at its top. */
function scrollToParagraph(driver, marker) {
  return driver.executeScript(`
    const prose = document.querySelector(arguments[0]);
    let scroller = prose.parentElement;
    while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
    const p = [...prose.querySelectorAll(':scope > p')].find((p) => p.textContent.startsWith(arguments[1]));
    scroller.scrollTop += p.getBoundingClientRect().top - scroller.getBoundingClientRect().top;`, PROSE, marker);
}

export function startupCases() {
  return {
    name: 'start-up',
    async before() {},
    async after() {},
    cases: {
      async 'a named file that is not there yet opens under its name and the first save creates it; one in a missing folder says why'() {
        const home = isolatedHome();
        try {
          writeSettings(home, QUIET_SETTINGS);
          const file = path.join(home.work, '新 笔记.md');
          await inWindow(home, [file], async ({ driver }) => {
            await waitForTestId(driver, 'status-title', (text) => text === '新 笔记.md');
            assert.equal(await driver.getTitle(), `新 笔记 — ${PRODUCT}`);
            assert.equal(existsSync(file), false, 'nothing is written before the first save');
            await driver.findElement(By.css(PROSE)).click();
            await driver.actions().sendKeys('第一行').perform();
            await pressCtrl(driver, 's');
            await waitFor(() => existsSync(file) && readFileSync(file, 'utf8').includes('第一行'), {
              what: 'the file made by the first save',
            });
            assert.equal(appWindows(home).some((w) => w.title === '保存 Markdown 文件'), false, 'no save picker');
            await waitFor(async () => (await driver.getTitle()) === `新 笔记 — ${PRODUCT}`, { what: 'a clean title' });
          });
          const missing = path.join(home.work, 'gone', 'new.md');
          await inWindow(home, [missing], async ({ driver }) => {
            const notice = await waitForTestId(driver, 'notice');
            assert.equal(notice, `打开启动文件失败：无法新建文件 ${missing}: 文件夹 ${path.dirname(missing)} 不存在`);
            assert.equal(await testIdText(driver, 'status-title'), UNTITLED);
          });
        } finally {
          rmSync(home.root, { recursive: true, force: true });
        }
      },

      async 'a relative name, a name under ~ and a file: address open one absolute file: its pictures load and the recent files list it once'() {
        const home = isolatedHome();
        try {
          const folder = path.join(home.env.HOME, '项目 一');
          const file = path.join(folder, 'notes.md');
          mkdirSync(folder);
          writeFileSync(file, '# 笔记\n\n![点](dot.png)\n');
          writeFileSync(path.join(folder, 'dot.png'), DOT_PNG);
          const forms = [
            { args: ['notes.md'], cwd: folder },
            { args: ['../项目 一/./notes.md'], cwd: folder },
            { args: ['~/项目 一/notes.md'], cwd: home.work },
            { args: [pathToFileURL(file).href], cwd: home.work },
          ];
          for (const form of forms) {
            // An earlier version stored the relative name beside the absolute one.
            writeSettings(home, { ...QUIET_SETTINGS, recentFiles: ['notes.md', file] });
            await inWindow(
              home,
              form.args,
              async ({ driver }) => {
                await waitForTestId(driver, 'status-title', (text) => text === 'notes.md');
                const picture = await waitFor(
                  () =>
                    driver.executeScript(`
                      const img = document.querySelector('${PROSE} [data-testid="image-block-img"]');
                      const broken = document.querySelector('${PROSE} [data-testid="image-block-error"]');
                      if (broken) return broken.textContent.trim();
                      return img && img.complete && img.naturalWidth > 0 ? 'loaded' : null;`),
                  { what: `the picture beside ${form.args[0]}` },
                );
                assert.equal(picture, 'loaded', form.args[0]);
                await waitFor(() => storedSettings(home)?.recentFiles?.[0] === file, { what: 'the file remembered' });
                assert.deepEqual(storedSettings(home).recentFiles, [file], form.args[0]);
              },
              { cwd: form.cwd },
            );
          }
        } finally {
          rmSync(home.root, { recursive: true, force: true });
        }
      },

      async 'without a file the last folder and document come back where the user left them; a gone document leaves the folder; the setting turns it off'() {
        const home = isolatedHome();
        try {
          const file = path.join(home.work, 'long.md');
          const paragraphs = Array.from({ length: 200 }, (_, i) => `段落 ${i + 1}：这一段写得足够长，让整篇文档可以滚动很多屏。`);
          writeFileSync(file, `# 长文\n\n${paragraphs.join('\n\n')}\n`);
          writeSettings(home, QUIET_SETTINGS);

          await inWindow(home, [file], async ({ driver, window }) => {
            await waitForEditorText(driver, '段落 200');
            // Scrolled again until it holds: the window's first focus may still scroll the editor to its start.
            await waitFor(
              async () => {
                await scrollToParagraph(driver, '段落 120：');
                await sleep(300);
                return (await paragraphAtTop(driver))?.startsWith('段落 120：');
              },
              { what: 'paragraph 120 at the top' },
            );
            // The cursor goes into a paragraph in view: a click, not a scroll.
            await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]/p[starts-with(., '段落 122：')]`)).click();
            await closeAsUser(home, window);
          });
          const left = storedSettings(home).session;
          assert.equal(left.document, file);
          assert.deepEqual([left.view.block, left.view.cursorBlock], [120, 122]);

          await inWindow(home, [], async ({ driver, window }) => {
            await waitForTestId(driver, 'status-title', (text) => text === 'long.md');
            await waitForTestId(driver, 'sidebar-title', (text) => text?.toLowerCase() === 'work');
            await waitFor(async () => (await paragraphAtTop(driver))?.startsWith('段落 120：'), {
              what: 'the document back at paragraph 120',
            });
            const cursorIn = () =>
              driver.executeScript(`const node = getSelection().anchorNode;
                return (node instanceof Element ? node : node?.parentElement)?.closest('p')?.textContent ?? null;`);
            await waitFor(async () => (await cursorIn())?.startsWith('段落 122：'), { what: 'the cursor back in paragraph 122' });
            await closeAsUser(home, window);
          });

          rmSync(file);
          await inWindow(home, [], async ({ driver, window }) => {
            await waitForTestId(driver, 'sidebar-title', (text) => text?.toLowerCase() === 'work');
            assert.equal(await testIdText(driver, 'status-title'), UNTITLED);
            const notice = await driver.executeScript('return document.querySelector(\'[data-testid="notice"].is-error\')?.textContent ?? null');
            assert.equal(notice, null, 'a document that is gone is no error');
            const button = await waitFor(async () => (await driver.findElements(By.css('button[aria-label="设置"]')))[0], {
              what: 'the settings button',
            });
            await button.click();
            await waitForTestId(driver, 'settings-dialog');
            await clickTestId(driver, 'settings-restore-session');
            await waitFor(() => storedSettings(home)?.session?.restore === false, { what: 'the setting stored' });
            await clickTestId(driver, 'settings-close');
            await closeAsUser(home, window);
          });

          await inWindow(home, [], async ({ driver }) => {
            await waitForTestId(driver, 'status-title', (text) => text === UNTITLED);
            await waitFor(
              () => driver.executeScript('return document.body.textContent.includes("未打开文件夹")'),
              { what: 'no folder in the sidebar' },
            );
            assert.equal(await testIdText(driver, 'sidebar-title'), '工作区');
          });
        } finally {
          rmSync(home.root, { recursive: true, force: true });
        }
      },
    },
  };
}
