// The sidebar's tree on a folder of many files, in the real window:
//   the host's list_dir of the folder, called from the page;
//   the folder chosen → its first rows drawn, and the longest frame between;
//   how many rows are in the page while all of them are in the tree;
//   keystroke → the frame that shows it (p50 / p95) with the tree shown and
//   the Git poll running over the folder's repository, and again while the
//   tree is being refreshed again and again;
//   the longest frame while scrolling the tree from top to bottom.
// Run under a display with a built window program:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session node bench/file-tree.mjs [build-dir] [files] [keys]
// e.g. node bench/file-tree.mjs build 20000 30
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { FRAME_PROBE, percentile } from './frame-probe.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const fileCount = Number(process.argv[3] ?? 20000);
const keys = Number(process.argv[4] ?? 30);
process.env.QUIREVALE_BINARY = path.join(buildDir, 'quirevale');
process.env.NO_AT_BRIDGE = '1';
const { isolatedHome, invokeFromPage, startApp, waitFor, sleep } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { waitForMainWindow } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { writeSettings, PROSE, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));
const { pressKeys, waitForNoWindow, waitForWindow } = await import(path.join(root, 'ui/e2e/nativeWindows.mjs'));
const { By } = await import(path.join(root, 'ui/node_modules/selenium-webdriver/index.js'));

function git(cwd, ...args) {
  const run = spawnSync('git', ['-c', 'user.name=Bench', '-c', 'user.email=bench@example.com', ...args], { cwd, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`git ${args.join(' ')}: ${run.stderr}`);
}

/** `count` files and a few folders in a repository, a handful changed since its commit. */
function writeFolder(folder, count) {
  mkdirSync(folder, { recursive: true });
  for (let i = 0; i < 20; i += 1) mkdirSync(path.join(folder, `dir-${String(i).padStart(2, '0')}`));
  for (let i = 0; i < count; i += 1) writeFileSync(path.join(folder, `note-${String(i).padStart(5, '0')}.md`), `# ${i}\n`);
  git(folder, 'init', '-q');
  git(folder, 'add', '.');
  git(folder, 'commit', '-q', '-m', 'many files');
  for (let i = 0; i < 10; i += 1) writeFileSync(path.join(folder, `note-${String(i * 997).padStart(5, '0')}.md`), 'changed\n');
}

// From now until the first tree row is drawn: the longest frame and when (epoch ms) the row came.
const ROWS_PROBE = `
  window.__qvTree = { longest: 0, shownAt: null };
  const probe = window.__qvTree;
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    probe.longest = Math.max(probe.longest, now - last);
    last = now;
    if (document.querySelector('[data-testid="tree-row"]')) probe.shownAt = performance.timeOrigin + now;
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

const SCROLL_TREE = `
  const done = arguments[arguments.length - 1];
  const tree = document.querySelector('[data-testid="file-tree"]');
  tree.scrollTop = 0;
  let last = performance.now();
  let longest = 0;
  const step = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (tree.scrollTop + tree.clientHeight >= tree.scrollHeight - 1) return done(Math.round(longest));
    tree.scrollTop += tree.clientHeight * 5;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

async function typeKeys(driver, during = async () => {}) {
  await driver.executeScript(FRAME_PROBE);
  for (let i = 0; i < keys; i += 1) {
    await during(i);
    await driver.actions().sendKeys('x').perform();
    await sleep(150);
  }
  await sleep(1000);
  const frames = await driver.executeScript('return window.__qvFrames');
  return `${Math.round(percentile(frames, 50))} / ${Math.round(percentile(frames, 95))}`;
}

const home = isolatedHome();
const folder = path.join(home.work, 'many');
let started = Date.now();
writeFolder(folder, fileCount);
const writtenMs = Date.now() - started;
const file = path.join(folder, 'note-00001.md');
writeSettings(home, QUIET_SETTINGS);
const app = await startApp({ home, appArgs: [file] });
const { driver } = app;
try {
  await waitForMainWindow(home);
  await waitFor(() => driver.executeScript('return document.querySelector(arguments[0]) !== null', PROSE), {
    timeoutMs: 60000,
    what: 'the editor',
  });
  started = Date.now();
  const listed = await invokeFromPage(driver, 'list_dir', { path: folder });
  const listMs = Date.now() - started;
  if (!listed.ok) throw new Error(listed.error);

  // The chooser starts in the open document's folder: Return chooses it.
  await driver.findElement(By.css('[data-testid="sidebar-open-folder"]')).click();
  const chooser = await waitForWindow('选择文件夹', 60000);
  await sleep(1500);
  await driver.executeScript(ROWS_PROBE);
  await pressKeys(chooser, 'Return');
  await waitForNoWindow('选择文件夹', 60000);
  const chosenAt = Date.now();
  const probe = await waitFor(() => driver.executeScript('return window.__qvTree.shownAt ? window.__qvTree : null'), {
    timeoutMs: 120000,
    what: 'the first rows',
  });
  const shownMs = Math.round(probe.shownAt - chosenAt);
  const counts = await driver.executeScript(`return {
    drawn: document.querySelectorAll('[data-testid="tree-row"]').length,
    height: document.querySelector('[data-testid="file-tree"]').scrollHeight };`);

  await driver.findElement(By.css(`${PROSE} > :first-child`)).click();
  await sleep(3000); // a Git poll or two over the repository first
  const typing = await typeKeys(driver);
  const refresh = await driver.findElement(By.css('[data-testid="tree-refresh"]'));
  const typingWhileRefreshing = await typeKeys(driver, async (i) => {
    if (i % 5 === 0) await driver.executeScript('arguments[0].click()', refresh);
  });
  const scrollMs = await driver.executeAsyncScript(SCROLL_TREE);

  console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  console.log(`| files | folder written | list_dir from the page | chosen → first rows | longest frame until then | rows drawn / in the tree | keystroke → frame p50 / p95 (${keys} keys) | same, refreshing the tree every 5 keys | longest frame scrolling the tree |`);
  console.log('|---|---|---|---|---|---|---|---|---|');
  console.log(
    `| ${fileCount} | ${writtenMs} ms | ${listMs} ms | ${shownMs} ms | ${Math.round(probe.longest)} ms | ${counts.drawn} / ${listed.value.length} | ${typing} ms | ${typingWhileRefreshing} ms | ${scrollMs} ms |`,
  );
} finally {
  await app.close();
}
process.exit(0);
