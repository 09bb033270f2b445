// Unsaved edits survive a crash, in the real window: type without saving,
// kill the app (SIGKILL), start it again on the same HOME and get the text
// back; kill only the page's web process and see the window restore it by
// itself. Each case has its own HOME, so its journals are its own.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { mainWindow, processAlive, requestClose, waitForExit, waitForMainWindow, waitForNativeTitle } from './appWindow.mjs';
import {
  clickTestId,
  pressCtrl,
  PRODUCT,
  PROSE,
  QUIET_SETTINGS,
  typeAtEndOfParagraph,
  waitForEditorText,
  waitForTestId,
  writeSettings,
} from './editorPage.mjs';
import { appBinary, isolatedHome, startApp, waitFor } from './harness.mjs';
import { pressKeys, typeText } from './nativeWindows.mjs';

const UNTITLED = '未命名文档';
const BASE = 'Journal base paragraph.';
const TYPED = ' typed before the kill';
const PAGE_RECOVERED = '页面意外结束后已重新载入，未保存的修改已恢复';

function journalFolder(home) {
  return path.join(home.env.XDG_DATA_HOME, 'top.brightfield.quirevale', 'journals');
}

/** The journals on disk, parsed. */
function journals(home) {
  let names = [];
  try {
    names = readdirSync(journalFolder(home)).filter((name) => name.endsWith('.json'));
  } catch {
    return [];
  }
  return names.map((name) => ({ name, ...JSON.parse(readFileSync(path.join(journalFolder(home), name), 'utf8')) }));
}

async function waitForJournal(home, typed) {
  return waitFor(() => journals(home).find((journal) => journal.text.includes(typed)), {
    what: `a journal holding ${JSON.stringify(typed)}`,
  });
}

async function waitForNoJournal(home) {
  await waitFor(() => journals(home).length === 0, { what: 'the journal to be removed' });
}

/** The page's web process: a descendant of the app named WebKitWebProcess. */
function webProcessOf(appPid) {
  const parents = new Map();
  const names = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close));
      parents.set(Number(entry), Number(stat.slice(close + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  const descends = (pid) => {
    for (let p = parents.get(pid); p && p > 1; p = parents.get(p)) if (p === appPid) return true;
    return false;
  };
  return [...names].find(([pid, name]) => name.startsWith('WebKitWebProces') && descends(pid))?.[0] ?? null;
}

/** Starts the app on `home` with `args`, runs `body`, and ends the session; `kill` in the body ends the app by SIGKILL. */
async function session(home, args, body) {
  const app = await startApp({ home, appArgs: args });
  let window = null;
  try {
    window = await waitForMainWindow(home);
    await body({ driver: app.driver, window });
  } catch (error) {
    const output = app.output.text.trim();
    if (output) error.message += `\n--- app output (tail) ---\n${output.slice(-3000)}`;
    throw error;
  } finally {
    await app.close({ keepHome: true });
    if (window?.pid && processAlive(window.pid)) process.kill(window.pid, 'SIGKILL');
  }
}

async function killApp(window) {
  process.kill(window.pid, 'SIGKILL');
  await waitForExit(window.pid);
}

async function withHome(body) {
  const home = isolatedHome();
  writeSettings(home, QUIET_SETTINGS);
  try {
    await body(home);
  } finally {
    // Every session kept it; the case's end removes it. The web and network
    // processes of a killed app may still write their caches for a moment.
    rmSync(home.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

export function journalCases() {
  return {
    name: 'journal of unsaved edits',
    async before() {},
    async after() {},
    cases: {
      async 'a file typed into and killed is offered back; restore is unsaved until Ctrl+S, which removes the journal'() {
        await withHome(async (home) => {
          const file = path.join(home.work, 'journal.md');
          const original = `# Journal\n\n${BASE}\n`;
          writeFileSync(file, original);
          await session(home, [file], async ({ driver, window }) => {
            await waitForEditorText(driver, BASE);
            await typeAtEndOfParagraph(driver, BASE, TYPED);
            const journal = await waitForJournal(home, TYPED);
            assert.equal(journal.path, file);
            assert.equal(statSync(journalFolder(home)).mode & 0o777, 0o700);
            assert.equal(statSync(path.join(journalFolder(home), journal.name)).mode & 0o777, 0o600);
            await killApp(window);
          });
          assert.equal(readFileSync(file, 'utf8'), original, 'nothing was written to the file');

          await session(home, [file], async ({ driver, window }) => {
            await waitForTestId(driver, 'journal-dialog');
            const label = await driver.findElement(By.css('[data-testid="journal-dialog"]')).getAttribute('aria-label');
            assert.equal(label, '恢复未保存的修改');
            await clickTestId(driver, 'journal-show-difference');
            await waitForTestId(driver, 'journal-difference', (text) => text?.includes(BASE + TYPED));
            await clickTestId(driver, 'journal-restore');
            await waitForTestId(driver, 'journal-dialog', (text) => text === null);
            await waitForEditorText(driver, BASE + TYPED);
            await waitForNativeTitle(home, `● journal — ${PRODUCT}`);
            assert.equal(readFileSync(file, 'utf8'), original, 'restoring writes nothing');
            await driver.findElement(By.css(PROSE)).click();
            await pressCtrl(driver, 's');
            await waitForNativeTitle(home, `journal — ${PRODUCT}`);
            assert.equal(readFileSync(file, 'utf8'), `# Journal\n\n${BASE}${TYPED}\n`);
            await waitForNoJournal(home);
            requestClose(mainWindow(home) ?? window);
            await waitForExit(window.pid);
          });
          assert.deepEqual(journals(home), [], 'a clean close leaves no journal');
        });
      },

      async 'an untitled draft survives a kill and comes back when the app starts with no file'() {
        await withHome(async (home) => {
          const draft = 'Draft typed before the kill';
          await session(home, [], async ({ driver, window }) => {
            await waitForTestId(driver, 'status-title', (text) => text === UNTITLED);
            await driver.findElement(By.css(PROSE)).click();
            await driver.actions().sendKeys(draft).perform();
            const journal = await waitForJournal(home, draft);
            assert.equal(journal.path, null);
            await killApp(window);
          });

          await session(home, [], async ({ driver, window }) => {
            await waitForTestId(driver, 'journal-dialog');
            await clickTestId(driver, 'journal-restore');
            await waitForEditorText(driver, draft);
            await waitForNativeTitle(home, `● ${UNTITLED} — ${PRODUCT}`);
            // Closing without saving throws the draft away, journal and all.
            requestClose(mainWindow(home) ?? window);
            await waitForTestId(driver, 'close-dialog');
            await clickTestId(driver, 'close-discard').catch(() => {});
            await waitForExit(window.pid);
          });
          assert.deepEqual(journals(home), []);
        });
      },

      async 'killing only the web process reloads the page, which restores the text at once, unsaved until Ctrl+S'() {
        // WebKitWebDriver ends its session when the web process it drives
        // dies, so this window runs without it and is driven from outside.
        await withHome(async (home) => {
          const file = path.join(home.work, 'crash.md');
          writeFileSync(file, `${BASE}\n`);
          // With the start-up trace the host says when the editor first holds
          // the document's text: the click below needs the paragraph drawn.
          const env = { ...process.env, ...home.env, QUIREVALE_TRACE_STARTUP: '1' };
          const app = spawn(appBinary, [file], { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
          let output = '';
          // The page's console lines come out on the app's standard output.
          app.stdout.on('data', (d) => (output += d));
          app.stderr.on('data', (d) => (output += d));
          try {
            await waitForNativeTitle(home, `crash — ${PRODUCT}`);
            await waitFor(() => output.includes('[quirevale] startup document-shown'), {
              timeoutMs: 60000,
              what: 'the document drawn in the editor',
            });
            const window = await waitForMainWindow(home);
            const id = String(window.id);
            // The one paragraph sits on the first line of the editor; a click
            // right of its text puts the caret at its end.
            spawnSync('xdotool', ['mousemove', '--window', id, '900', '104', 'click', '1']);
            await pressKeys(id, 'End');
            await typeText(id, TYPED);
            await waitForNativeTitle(home, `● crash — ${PRODUCT}`);
            const { text: journaled } = await waitForJournal(home, TYPED);

            const web = webProcessOf(app.pid);
            assert.ok(web, 'the web process is found');
            process.kill(web, 'SIGKILL');
            await waitFor(() => ![null, web].includes(webProcessOf(app.pid)), { what: 'a new web process' });
            assert.ok(processAlive(app.pid), 'the window stayed');
            await waitFor(() => output.includes(`[quirevale] ${PAGE_RECOVERED}`), {
              timeoutMs: 30000,
              what: 'the reloaded page to say it restored the edits',
            });
            await waitForNativeTitle(home, `● crash — ${PRODUCT}`);
            assert.equal(readFileSync(file, 'utf8'), `${BASE}\n`, 'restoring writes nothing');
            // Only the reloaded page can save now: what Ctrl+S writes is what it restored.
            await pressKeys(id, 'ctrl+s');
            await waitForNativeTitle(home, `crash — ${PRODUCT}`);
            assert.equal(readFileSync(file, 'utf8'), journaled);
            await waitForNoJournal(home);
          } catch (error) {
            spawnSync('import', ['-window', 'root', '/tmp/qv-journal-crash.png']);
            error.message += `\n--- app output (tail) ---\n${output.slice(-3000)}`;
            throw error;
          } finally {
            // The app's group: the window and the web and network processes it started.
            process.kill(-app.pid, 'SIGKILL');
            await waitForExit(app.pid).catch(() => {});
          }
        });
      },
    },
  };
}
