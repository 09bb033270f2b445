// The settings dialog in the real window: opened from the toolbar, every
// change applied at once and corrected where out of range, mmdc detection as
// a user of this machine sees it, the render cache cleared from the dialog,
// and the values still there after a restart.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { waitForMainWindow } from './appWindow.mjs';
import { withDocument } from './documentWindow.mjs';
import { QUIET_SETTINGS, storedSettings, testIdText, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { isolatedHome, repoRoot, startApp, waitFor } from './harness.mjs';

const START = 'Settings start here.';
/** The mermaid-cli that scripts/setup.sh installs; not on PATH unless the user puts it there. */
const INSTALLED_MMDC = path.join(repoRoot, 'tools', 'mmdc', 'mmdc');
const NOT_FOUND = '未在 PATH 中找到 mmdc，可手动填写可执行文件路径（或使用前端渲染）';

const pageTheme = (driver) => driver.executeScript('return document.documentElement.getAttribute("data-theme")');
const systemTheme = (driver) => driver.executeScript('return matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light"');
const editorFontSize = (driver) =>
  driver.executeScript('return getComputedStyle(document.querySelector("[data-testid=\\"editor-host\\"] .qv-prose")).fontSize');
const fieldValue = (driver, testid) => driver.executeScript(`return document.querySelector('[data-testid="${testid}"]').value`);
const pressedTheme = (driver) =>
  driver.executeScript('return document.querySelector(\'[data-testid="settings-theme"][aria-pressed="true"]\')?.dataset.value ?? null');

async function openSettings(driver) {
  const button = await waitFor(async () => (await driver.findElements(By.css('button[aria-label="设置"]')))[0], { what: 'the settings button' });
  await button.click();
  await waitForTestId(driver, 'settings-dialog');
}

async function waitClosed(driver, what) {
  await waitFor(async () => (await testIdText(driver, 'settings-dialog')) === null, { what });
}

/** Replaces a field's text the way a user does, then commits it with `commit` (Enter or Tab). */
async function typeInto(driver, testid, text, commit = Key.ENTER) {
  const field = await driver.findElement(By.css(`[data-testid="${testid}"]`));
  await field.click();
  await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys(Key.BACK_SPACE).perform();
  if (text !== '') await driver.actions().sendKeys(text).perform();
  await driver.actions().sendKeys(commit).perform();
}

async function waitForNotice(driver, check, what) {
  return waitForTestId(driver, 'notice', (text) => text !== null && check(text)).catch((error) => {
    error.message = `${what}: ${error.message}`;
    throw error;
  });
}

export function settingsCases() {
  return {
    name: 'settings',
    async before() {},
    async after() {},
    cases: {
      async 'settings: theme, font size and idle interval apply at once, out-of-range values show corrected, and all hold after a restart'() {
        const home = isolatedHome();
        await withDocument({ text: `${START}\n`, home, fileName: 'start.md', keepHome: true }, async ({ driver }) => {
          await waitForEditorText(driver, START, 'the document');
          await openSettings(driver);

          for (const theme of ['dark', 'light']) {
            await driver.findElement(By.css(`[data-testid="settings-theme"][data-value="${theme}"]`)).click();
            assert.equal(await pageTheme(driver), theme, `the page is ${theme} at once`);
            assert.equal(await pressedTheme(driver), theme);
          }
          await driver.findElement(By.css('[data-testid="settings-theme"][data-value="system"]')).click();
          assert.equal(await pageTheme(driver), await systemTheme(driver), '跟随系统 takes the system colour scheme');
          await driver.findElement(By.css('[data-testid="settings-theme"][data-value="dark"]')).click();

          // The slider goes no further than its ends, whichever key the user keeps pressing.
          const slider = await driver.findElement(By.css('[data-testid="settings-font-size"]'));
          await slider.click();
          await driver.actions().sendKeys(Key.END, Key.ARROW_RIGHT, Key.ARROW_RIGHT).perform();
          await waitFor(async () => (await testIdText(driver, 'settings-font-size-value')) === '28px', { what: 'the largest size, 28px' });
          assert.equal(await editorFontSize(driver), '28px', 'the editor follows while the slider moves');
          await driver.actions().sendKeys(Key.HOME, Key.ARROW_LEFT).perform();
          await waitFor(async () => (await testIdText(driver, 'settings-font-size-value')) === '11px', { what: 'the smallest size, 11px' });
          assert.equal(await editorFontSize(driver), '11px');
          await driver.actions().sendKeys(...Array(9).fill(Key.ARROW_RIGHT)).perform();
          await waitFor(async () => (await editorFontSize(driver)) === '20px', { what: 'the editor at 20px' });

          // Typed values go through the store's limits and come back corrected.
          await typeInto(driver, 'settings-autosave-interval', '0');
          await waitFor(async () => (await fieldValue(driver, 'settings-autosave-interval')) === '1', { what: '0 s shown as 1' });
          await waitFor(() => storedSettings(home).autosave.intervalMs === 1000, { what: '1000 ms stored' });
          await typeInto(driver, 'settings-autosave-interval', '700', Key.TAB);
          await waitFor(async () => (await fieldValue(driver, 'settings-autosave-interval')) === '600', { what: '700 s shown as 600' });
          await typeInto(driver, 'settings-autosave-interval', '45');
          await waitFor(() => storedSettings(home).autosave.intervalMs === 45000, { what: '45 s stored' });
          await typeInto(driver, 'settings-timeout', '200000');
          await waitFor(async () => (await fieldValue(driver, 'settings-timeout')) === '120000', { what: 'the timeout at its limit' });

          const stored = storedSettings(home);
          assert.equal(stored.theme, 'dark');
          assert.equal(stored.editor.fontSize, 20);
          assert.equal(stored.render.timeoutMs, 120000);

          // Each way out closes it: Escape, the backdrop, the close button, "完成".
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitClosed(driver, 'Escape closes the dialog');
          await openSettings(driver);
          await driver.actions().move({ x: 5, y: 5 }).press().release().perform();
          await waitClosed(driver, 'a click on the backdrop closes the dialog');
          await openSettings(driver);
          await driver.findElement(By.css('[data-testid="settings-dialog"] h2')).click();
          assert.notEqual(await testIdText(driver, 'settings-dialog'), null, 'a click inside leaves it open');
          await driver.findElement(By.css('[data-testid="settings-close"]')).click();
          await waitClosed(driver, 'the close button closes the dialog');
          await openSettings(driver);
          await driver.findElement(By.css('[data-testid="settings-done"]')).click();
          await waitClosed(driver, '"完成" closes the dialog');
        });

        // The same HOME and settings file: only the window is new.
        const again = await startApp({ home, appArgs: [path.join(home.work, 'start.md')] });
        try {
          const { driver } = again;
          await waitForMainWindow(home);
          await waitForEditorText(driver, START, 'the document after the restart');
          assert.equal(await pageTheme(driver), 'dark');
          assert.equal(await editorFontSize(driver), '20px');
          await openSettings(driver);
          assert.equal(await pressedTheme(driver), 'dark');
          assert.equal(await testIdText(driver, 'settings-font-size-value'), '20px');
          assert.equal(await fieldValue(driver, 'settings-autosave-interval'), '45');
          assert.equal(await fieldValue(driver, 'settings-timeout'), '120000');
        } finally {
          await again.close();
        }
      },

      async 'settings: turning "监听外部修改" on starts watching the open file at once'() {
        const settings = { ...QUIET_SETTINGS, watchExternalChanges: false };
        await withDocument({ text: `${START}\n`, fileName: 'start.md', settings }, async ({ driver, home, file }) => {
          await waitForEditorText(driver, START, 'the document');
          await openSettings(driver);
          const watch = await driver.findElement(By.css('[data-testid="settings-watch"]'));
          assert.equal(await watch.getAttribute('aria-checked'), 'false');
          await watch.click();
          await waitFor(() => storedSettings(home).watchExternalChanges === true, { what: 'the watch stored' });
          assert.equal(await watch.getAttribute('aria-checked'), 'true');
          // Without a reopening of the file: the change from outside shows.
          writeFileSync(file, 'Changed by another program.\n');
          await waitForEditorText(driver, 'Changed by another program.', 'the outside change reloaded');
        });
      },

      async 'settings: "检测" looks for mmdc on PATH, finds the installed one at its path, and refuses a bad path'() {
        await withDocument({ text: `${START}\n`, fileName: 'start.md' }, async ({ driver, home }) => {
          await waitForEditorText(driver, START, 'the document');
          await openSettings(driver);
          // Set-up installs mermaid-cli inside the project, not on PATH.
          await driver.findElement(By.css('[data-testid="settings-mmdc-detect"]')).click();
          await waitForNotice(driver, (text) => text === NOT_FOUND, 'nothing on PATH');
          assert.equal(await testIdText(driver, 'settings-mmdc-hint'), null);

          await typeInto(driver, 'settings-mmdc', `  ${INSTALLED_MMDC}  `);
          await waitFor(() => storedSettings(home).mermaidSidecarPath === INSTALLED_MMDC, { what: 'the trimmed path stored' });
          await driver.findElement(By.css('[data-testid="settings-mmdc-detect"]')).click();
          await waitForNotice(driver, (text) => text === `已检测到 mmdc：${INSTALLED_MMDC}`, 'the installed mmdc found');
          assert.equal(await testIdText(driver, 'settings-mmdc-hint'), `PATH 中检测到：${INSTALLED_MMDC}`);

          await typeInto(driver, 'settings-mmdc', path.join(home.work, 'no-such-mmdc'));
          await driver.findElement(By.css('[data-testid="settings-mmdc-detect"]')).click();
          await waitForNotice(driver, (text) => text === NOT_FOUND, 'a bad path refused');
          assert.equal(await testIdText(driver, 'settings-mmdc-hint'), null, 'the earlier result is forgotten');

          await typeInto(driver, 'settings-mmdc', '');
          await waitFor(() => storedSettings(home).mermaidSidecarPath === null, { what: 'a blank path stored as null' });
        });
      },

      async 'settings: mmdc on PATH is found when the path is left blank'() {
        const home = isolatedHome();
        const extraEnv = { PATH: `${path.dirname(INSTALLED_MMDC)}:${process.env.PATH}` };
        const app = await startApp({ home, extraEnv });
        try {
          const { driver } = app;
          await waitForMainWindow(home);
          await openSettings(driver);
          await driver.findElement(By.css('[data-testid="settings-mmdc-detect"]')).click();
          await waitForNotice(driver, (text) => text === `已检测到 mmdc：${INSTALLED_MMDC}`, 'mmdc found on PATH');
        } finally {
          await app.close();
        }
      },

      async 'settings: clearing the render cache in the dialog empties the status bar\'s count; the about lines name the version and the engine'() {
        const diagram = '```mermaid\ngraph TD\n  A[Start] --> B[Done]\n```';
        await withDocument({ text: `${START}\n\n${diagram}\n`, fileName: 'diagram.md', settings: QUIET_SETTINGS }, async ({ driver }) => {
          await waitForTestId(driver, 'status-cache', (text) => text?.startsWith('缓存 1 项 /'), 60000);
          await openSettings(driver);
          await waitForTestId(driver, 'settings-cache-hint', (text) => /^1 项，占用 [\d.]+ (B|KB)$/.test(text ?? ''));
          await driver.findElement(By.css('[data-testid="settings-cache-clear"]')).click();
          await waitForNotice(driver, (text) => /^已清空渲染缓存（1 项，释放 [\d.]+ (B|KB)）$/.test(text), 'what was freed');
          await waitForTestId(driver, 'status-cache', (text) => text === '缓存 0 项 / 0 B');
          assert.equal(await testIdText(driver, 'settings-cache-hint'), '0 项，占用 0 B');
          assert.equal(await driver.findElement(By.css('[data-testid="settings-cache-clear"]')).isEnabled(), false);

          // The library installed on this machine, as its package describes it.
          const major = execFileSync('pkg-config', ['--modversion', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split('.')[0];
          const version = await waitForTestId(driver, 'settings-version', (text) => !!text && !text.includes('…'));
          assert.match(version, new RegExp(`^版本 \\d+\\.\\d+\\.\\d+ · 编辑器 TipTap 3 · Svelte 5 · WebKitGTK ${major}$`));
        });
      },
    },
  };
}
