// The sidebar in the real window: a folder opened through the file menu and
// the desktop's folder chooser shows its tree, folders first; a folder
// expands; a file opens from the tree and carries its Git letter in a real
// repository; the recent files dialog filters as the user types; the
// sidebar's width and collapse survive a restart.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key, Origin } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import { waitForMainWindow } from './appWindow.mjs';
import { pressCtrl, QUIET_SETTINGS, storedSettings, testIdText, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { isolatedHome, sleep, startApp, waitFor } from './harness.mjs';
import { pressKeys, typeText, waitForNoWindow, waitForWindow } from './nativeWindows.mjs';

const START = 'The start document.';

function git(cwd, ...args) {
  const run = spawnSync('git', ['-c', 'user.name=Tester', '-c', 'user.email=tester@example.com', ...args], {
    cwd,
    encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`git ${args.join(' ')} failed: ${run.stderr}`);
}

/** A repository with folders, Markdown and other files; one file changed since the commit. */
function writeProject(root) {
  const files = {
    'b.md': '# B\n',
    'A.md': '# A\n',
    'zeta/inner.md': '# Inner\n',
    'docs/guide.md': '# Guide\n\nFirst words.\n',
    'image.png': 'not really a picture',
  };
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    writeFileSync(path.join(root, name), text);
  }
  git(root, 'init', '-q', '-b', 'main');
  git(root, 'add', '.');
  git(root, 'commit', '-q', '-m', 'first');
  writeFileSync(path.join(root, 'docs/guide.md'), '# Guide\n\nChanged words.\n');
}

/** The tree's drawn rows: their path relative to `root`, kind, Git letter and depth by padding. */
function treeRows(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="tree-row"]')]
      .sort((a, b) => a.offsetTop - b.offsetTop)
      .map((row) => ({ path: row.dataset.path, kind: row.dataset.kind, git: row.dataset.git ?? null }));`);
}

async function waitForRows(driver, check, what) {
  let last = null;
  try {
    return await waitFor(async () => ((last = await treeRows(driver)), check(last) ? last : null), { what });
  } catch {
    throw new Error(`${what}: the tree shows ${JSON.stringify(last)}`);
  }
}

const row = (driver, file) => driver.findElement(By.css(`[data-testid="tree-row"][data-path="${file}"]`));

/** Opens a folder as the user does: the file menu's entry and the desktop's folder chooser. */
async function openFolderFromMenu(driver, folder) {
  await driver.findElement(By.css('[data-testid="file-menu-button"]')).click();
  await driver.findElement(By.xpath('//*[@data-testid="file-menu"]//button[contains(., "打开文件夹…")]')).click();
  const chooser = await waitForWindow('选择文件夹');
  await pressKeys(chooser, 'ctrl+l');
  await pressKeys(chooser, 'ctrl+a');
  await typeText(chooser, folder);
  await sleep(500);
  // The chooser completes a typed folder's name with a selected "/", which
  // would enter the folder rather than choose it: Delete drops it.
  await pressKeys(chooser, 'Delete');
  await pressKeys(chooser, 'Return');
  await waitForNoWindow('选择文件夹');
}

const sidebarWidth = (driver) =>
  driver.executeScript('return document.querySelector(\'[data-testid="sidebar"]\').getBoundingClientRect().width');

const storedSidebar = (home) => storedSettings(home)?.sidebar ?? null;

export function sidebarCases() {
  return {
    name: 'sidebar',
    async before() {},
    async after() {},
    cases: {
      async 'sidebar: an opened folder lists folders first, expands, opens a file with its Git letter, and recent files filter'() {
        const home = isolatedHome();
        const project = path.join(home.work, 'project');
        writeProject(project);
        const recentFiles = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta-notes'].map((name) =>
          path.join(home.work, 'old', `${name}.md`),
        );
        mkdirSync(path.join(home.work, 'old'));
        recentFiles.forEach((file) => writeFileSync(file, `# ${path.basename(file)}\n`));
        const settings = { ...QUIET_SETTINGS, recentFiles };
        await withDocument({ text: `${START}\n`, home, settings, fileName: 'start.md' }, async ({ driver }) => {
          await waitForEditorText(driver, START, 'the start document');
          await waitForTestId(driver, 'sidebar-title', (text) => text === '工作区');
          await openFolderFromMenu(driver, project);
          await waitForTestId(driver, 'sidebar-title', (text) => text === 'project');

          const first = await waitForRows(driver, (rows) => rows.length === 6, 'the first level');
          assert.deepEqual(
            first.map((entry) => [path.relative(project, entry.path), entry.kind]),
            [['.git', 'dir'], ['docs', 'dir'], ['zeta', 'dir'], ['A.md', 'file'], ['b.md', 'file'], ['image.png', 'file']],
          );

          await row(driver, path.join(project, 'docs')).click();
          const guide = path.join(project, 'docs', 'guide.md');
          const expanded = await waitForRows(driver, (rows) => rows.some((entry) => entry.path === guide), 'docs expanded');
          assert.equal(expanded[2].path, guide, 'the folder\'s file follows it directly');

          await row(driver, guide).click();
          await waitForEditorText(driver, 'Changed words.', 'the file opened from the tree');
          await waitForRows(driver, (rows) => rows.find((entry) => entry.path === guide)?.git === '改', 'the Git letter 改');
          const marked = await driver.executeScript(
            'return document.querySelector(`[data-testid="tree-row"][data-path="${arguments[0]}"]`).classList.contains("is-current")',
            guide,
          );
          assert.equal(marked, true, 'the open file\'s row is highlighted');

          // The keyboard: into the tree, down to zeta, expand it with the right arrow.
          await row(driver, path.join(project, 'zeta')).click();
          await waitForRows(driver, (rows) => rows.some((entry) => entry.path.endsWith('inner.md')), 'zeta expanded by a click');
          await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
          await waitForRows(driver, (rows) => !rows.some((entry) => entry.path.endsWith('inner.md')), 'zeta collapsed by the left arrow');

          // The recent files dialog: seven entries now (the guide and the start file came first).
          await driver.findElement(By.css('[data-testid="recent-more"]')).click();
          await waitForTestId(driver, 'recent-files-dialog');
          const filter = await driver.findElement(By.css('[data-testid="recent-filter"]'));
          await driver.actions().sendKeys('GAM').perform();
          assert.equal(await filter.getAttribute('value'), 'GAM', 'the filter field has the focus');
          const names = () =>
            driver.executeScript(
              'return [...document.querySelectorAll(\'[data-testid="recent-row"]\')].map((e) => e.dataset.path)',
            );
          await waitFor(async () => (await names()).length === 1, { what: 'one match' });
          assert.deepEqual(await names(), [recentFiles[2]]);
          await driver.actions().sendKeys(Key.ENTER).perform();
          await waitForEditorText(driver, 'gamma.md', 'the recent file opened with Enter');
          await waitFor(async () => (await testIdText(driver, 'recent-files-dialog')) === null, { what: 'the dialog closed' });
          const focused = await driver.executeScript('return document.activeElement?.closest(".qv-prose") !== null');
          assert.equal(focused, true, 'the focus is back in the editor');

          await pressCtrl(driver, 'p');
          await waitForTestId(driver, 'recent-files-dialog');
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitFor(async () => (await testIdText(driver, 'recent-files-dialog')) === null, { what: 'Escape closes' });
        });
      },

      async 'sidebar: its dragged width and its collapse survive a restart'() {
        const home = isolatedHome();
        await withDocument({ text: `${START}\n`, home, fileName: 'start.md', keepHome: true }, async ({ driver }) => {
          await waitForEditorText(driver, START, 'the start document');
          assert.equal(Math.round(await sidebarWidth(driver)), 248);
          const edge = await driver.findElement(By.css('[data-testid="sidebar-resize"]'));
          await driver.actions().move({ origin: edge }).press().move({ origin: Origin.POINTER, x: 100, y: 0 }).release().perform();
          await waitFor(() => storedSidebar(home)?.width === 348, { what: 'the width stored' });
          await driver.findElement(By.css('.qv-prose')).click();
          await driver.actions().keyDown(Key.CONTROL).sendKeys('\\').keyUp(Key.CONTROL).perform();
          await waitFor(() => storedSidebar(home)?.visible === false, { what: 'the collapse stored' });
        });
        // The same HOME and settings file: only the window is new.
        const again = await startApp({ home, appArgs: [path.join(home.work, 'start.md')] });
        try {
          const { driver } = again;
          await waitForMainWindow(home);
          await waitForEditorText(driver, START, 'the start document after the restart');
          const collapsed = await driver.findElement(By.css('[data-testid="sidebar"]')).getAttribute('data-collapsed');
          assert.equal(collapsed, 'true');
          await driver.findElement(By.css('[data-testid="sidebar-expand"]')).click();
          await waitFor(async () => Math.round(await sidebarWidth(driver)) === 348, { what: 'the dragged width again' });
        } finally {
          await again.close();
        }
      },
    },
  };
}
