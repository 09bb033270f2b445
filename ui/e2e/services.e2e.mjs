// The window shell's own services on the real window: title, clipboard,
// the confirmation box and the file pickers answered through the keyboard,
// the opener, and close requests decided by the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { invokeFromPage, repoRoot, sleep, startApp, waitFor } from './harness.mjs';
import {
  answerFileChooser,
  pressKeys,
  requestClose,
  visibleWindowsOfOwner,
  waitForNoWindow,
  waitForWindow,
  windowTitle,
  windowsNamed,
} from './nativeWindows.mjs';

const MARKDOWN = [{ name: 'Markdown', extensions: ['md', 'markdown', 'mdown', 'markdn', 'txt'] }];

function projectVersion() {
  const cmake = readFileSync(path.join(repoRoot, 'CMakeLists.txt'), 'utf8');
  return /project\(quirevale VERSION ([0-9.]+)/.exec(cmake)[1];
}

/**
 * Starts a shell service call in the page without waiting for it, so the
 * test can answer a native dialog meanwhile; `result()` waits for the outcome.
 */
async function startCall(driver, service, ...args) {
  const slot = `call${Math.random().toString(36).slice(2)}`;
  await driver.executeScript(
    `const [slot, service, args] = arguments;
     window.__qvCalls ??= {};
     window.__quirevaleAutomation.shell[service](...args).then(
       (value) => (window.__qvCalls[slot] = { ok: true, value: value ?? null }),
       (error) => (window.__qvCalls[slot] = { ok: false, error: String(error) }));`,
    slot,
    service,
    args,
  );
  return {
    result: () =>
      waitFor(() => driver.executeScript('return window.__qvCalls[arguments[0]] ?? null', slot), {
        what: `the answer of ${service}`,
      }),
  };
}

async function callShell(driver, service, ...args) {
  return (await startCall(driver, service, ...args)).result();
}

/** Waits until the application root has finished its start-up (or gives up quietly). */
async function waitForStartup(driver) {
  await waitFor(
    () =>
      driver.executeScript(
        `return document.readyState === 'complete' && !document.querySelector('[data-testid="app-loading"]')`,
      ),
    { timeoutMs: 30000, what: 'the application start-up' },
  ).catch(() => {});
}

// A stand-in for the desktop's browser and Markdown viewer: a desktop entry
// in the isolated data folder, made the default for https, mailto and
// Markdown files, that records what it was asked to open.
function installFakeHandler(home) {
  const marker = path.join(home.root, 'opened.txt');
  const script = path.join(home.root, 'fake-open.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${marker}'\n`);
  chmodSync(script, 0o755);
  const applications = path.join(home.env.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    path.join(applications, 'qv-fake-open.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=qv fake opener',
      `Exec=${script} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;text/markdown;inode/directory;',
      'NoDisplay=true',
      '',
    ].join('\n'),
  );
  const defaults = ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto', 'text/markdown', 'inode/directory'];
  writeFileSync(
    path.join(home.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    `[Default Applications]\n${defaults.map((type) => `${type}=qv-fake-open.desktop`).join('\n')}\n`,
  );
  return () => (existsSync(marker) ? readFileSync(marker, 'utf8').split('\n').filter(Boolean) : []);
}

export function servicesCases() {
  let app;
  let mainWindow;
  let opened;
  const title = `qv-e2e 服务 ${process.pid}`;

  return {
    name: 'window shell services',
    async before() {
      app = await startApp();
      opened = installFakeHandler(app.home);
      await waitForStartup(app.driver);
      await callShell(app.driver, 'setWindowTitle', title);
      mainWindow = await waitForWindow(title);
    },
    async after() {
      await app?.close();
    },
    cases: {
      async 'the version is the project version'() {
        assert.deepEqual(await callShell(app.driver, 'appVersion'), { ok: true, value: projectVersion() });
      },

      async 'a title set from the page is the native window title'() {
        const next = `${title} ● 标题 — Quirevale / 砚舟`;
        assert.deepEqual(await callShell(app.driver, 'setWindowTitle', next), { ok: true, value: null });
        const id = await waitForWindow(next);
        assert.equal(id, mainWindow);
        assert.equal(windowTitle(id), next);
        assert.equal(await app.driver.getTitle(), next);
        await callShell(app.driver, 'setWindowTitle', title);
        await waitForWindow(title);
      },

      async 'clipboard text written is read back unchanged'() {
        for (const text of ['剪贴板 ✓\nsecond line\t', '']) {
          assert.deepEqual(await callShell(app.driver, 'writeClipboardText', text), { ok: true, value: null });
          assert.deepEqual(await callShell(app.driver, 'readClipboardText'), { ok: true, value: text });
        }
      },

      async 'the confirmation box answers true for Return and false for Escape'() {
        for (const [key, expected] of [
          ['Return', true],
          ['Escape', false],
        ]) {
          const call = await startCall(app.driver, 'confirmDialog', '「a」有未保存的修改，确定要放弃吗？');
          const box = await waitForWindow('Quirevale / 砚舟');
          const transientFor = spawnSync('xprop', ['-id', box, 'WM_TRANSIENT_FOR'], { encoding: 'utf8' }).stdout;
          assert.equal(Number.parseInt(/0x[0-9a-f]+/i.exec(transientFor)?.[0], 16), Number(mainWindow), transientFor);
          if (key === 'Return') {
            // The box waits without blocking the bridge: commands are answered meanwhile.
            const dirs = await invokeFromPage(app.driver, 'get_app_dirs');
            assert.equal(dirs.ok, true);
          }
          await pressKeys(box, key);
          assert.deepEqual(await call.result(), { ok: true, value: expected }, key);
          await waitForNoWindow('Quirevale / 砚舟');
        }
      },

      async 'the open picker answers the typed path, and null when cancelled'() {
        const file = path.join(app.home.work, 'pick-me.md');
        writeFileSync(file, '# picked\n');
        const call = await startCall(app.driver, 'openFileDialog', { title: '打开 Markdown 文件', filters: MARKDOWN });
        await answerFileChooser(await waitForWindow('打开 Markdown 文件'), file);
        assert.deepEqual(await call.result(), { ok: true, value: file });
        await waitForNoWindow('打开 Markdown 文件');

        const cancelled = await startCall(app.driver, 'openFileDialog', { title: '打开 Markdown 文件', filters: MARKDOWN });
        await pressKeys(await waitForWindow('打开 Markdown 文件'), 'Escape');
        assert.deepEqual(await cancelled.result(), { ok: true, value: null });
      },

      async 'the save picker proposes the default name in its folder and takes a typed path'() {
        const folder = path.join(app.home.work, 'notes');
        mkdirSync(folder);
        const proposed = path.join(folder, 'untitled-doc.md');
        const call = await startCall(app.driver, 'saveFileDialog', {
          title: '保存 Markdown 文件',
          filters: MARKDOWN,
          defaultPath: proposed,
        });
        await pressKeys(await waitForWindow('保存 Markdown 文件'), 'Return');
        assert.deepEqual(await call.result(), { ok: true, value: proposed });
        await waitForNoWindow('保存 Markdown 文件');

        const typed = path.join(app.home.work, 'saved-as.md');
        const second = await startCall(app.driver, 'saveFileDialog', {
          title: '保存 Markdown 文件',
          filters: MARKDOWN,
          defaultPath: proposed,
        });
        await answerFileChooser(await waitForWindow('保存 Markdown 文件'), typed);
        assert.deepEqual(await second.result(), { ok: true, value: typed });
        assert.equal(existsSync(typed), false, 'the picker only names the file');
      },

      async 'the save picker asks before an existing file is replaced'() {
        const existing = path.join(app.home.work, 'existing.md');
        writeFileSync(existing, 'keep\n');
        const replaceQuestion = async (chooser) =>
          waitFor(
            () => {
              const others = visibleWindowsOfOwner(mainWindow).filter((id) => id !== mainWindow && id !== chooser);
              return others.length === 1 ? others[0] : null;
            },
            { what: 'the replace question' },
          );
        for (const [key, expected] of [
          ['Return', existing],
          ['Escape', null],
        ]) {
          const call = await startCall(app.driver, 'saveFileDialog', {
            title: '保存 Markdown 文件',
            filters: MARKDOWN,
            defaultPath: existing,
          });
          const chooser = await waitForWindow('保存 Markdown 文件');
          await pressKeys(chooser, 'Return');
          const question = await replaceQuestion(chooser);
          await pressKeys(question, key);
          // Declining the replacement returns to the chooser, which is then cancelled.
          if (expected === null) await pressKeys(chooser, 'Escape');
          assert.deepEqual(await call.result(), { ok: true, value: expected }, key);
          await waitForNoWindow('保存 Markdown 文件');
        }
        assert.equal(readFileSync(existing, 'utf8'), 'keep\n');
      },

      async 'the folder picker answers the chosen folder'() {
        const folder = path.join(app.home.work, 'folder-pick');
        mkdirSync(folder);
        const call = await startCall(app.driver, 'pickFolder', { title: '选择文件夹', defaultPath: folder });
        await pressKeys(await waitForWindow('选择文件夹'), 'Return');
        assert.deepEqual(await call.result(), { ok: true, value: folder });
      },

      async 'the opener hands web addresses and local files to the system handler and refuses the rest'() {
        assert.deepEqual(await callShell(app.driver, 'openUrl', 'https://example.com/a?b=1'), { ok: true, value: null });
        assert.deepEqual(await callShell(app.driver, 'openUrl', 'mailto:someone@example.com'), { ok: true, value: null });
        const note = path.join(app.home.work, 'open me.md');
        writeFileSync(note, '# x\n');
        assert.deepEqual(await callShell(app.driver, 'openPath', note), { ok: true, value: null });
        await waitFor(() => opened().length === 3, { what: 'three addresses at the fake handler' });
        // A local file reaches the handler as its path (GIO turns file
        // addresses into paths for a handler that takes local files).
        assert.deepEqual(opened().sort(), [
          note,
          'https://example.com/a?b=1',
          'mailto:someone@example.com',
        ].sort());

        for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'quirevale-file:///tmp/x.png']) {
          assert.deepEqual(await callShell(app.driver, 'openUrl', url), {
            ok: false,
            error: `只能用系统程序打开 http、https 或 mailto 地址：${url}`,
          });
        }
        const fifo = path.join(app.home.work, 'pipe.md');
        assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
        for (const [target, reason] of [
          [fifo, '只能打开普通文件或文件夹'],
          [path.join(app.home.work, 'missing.md'), 'No such file or directory'],
          ['relative.md', '需要绝对路径'],
        ]) {
          const outcome = await callShell(app.driver, 'openPath', target);
          assert.equal(outcome.ok, false, target);
          assert.match(outcome.error, new RegExp(reason), target);
        }
        await sleep(500);
        assert.equal(opened().length, 3, 'nothing refused reached the handler');

        // No file manager answers on this bus: revealing opens the parent folder.
        assert.deepEqual(await callShell(app.driver, 'revealPath', note), { ok: true, value: null });
        await waitFor(() => opened().length === 4, { what: 'the revealed folder at the fake handler' });
        assert.equal(opened()[3], app.home.work);
      },

      async 'a request from a raw message with bad arguments is refused'() {
        const reply = await app.driver.executeAsyncScript(`const done = arguments[0];
          window.webkit.messageHandlers.quirevaleShell.postMessage({ service: 'set_window_title', args: { title: 5 } })
            .then((r) => done(JSON.parse(r)));`);
        assert.deepEqual(reply, { ok: false, error: '窗口服务 set_window_title 的参数 title 类型错误，应为字符串' });
        const unknown = await app.driver.executeAsyncScript(`const done = arguments[0];
          window.webkit.messageHandlers.quirevaleShell.postMessage({ service: 'read_file', args: {} })
            .then((r) => done(JSON.parse(r)));`);
        assert.deepEqual(unknown, { ok: false, error: '未知的窗口服务：read_file' });
      },

      async 'a foreign document in a frame never reaches the shell services'() {
        const evil = path.join(app.home.work, 'evil-shell.html');
        writeFileSync(
          evil,
          `<script>window.webkit.messageHandlers.quirevaleShell.postMessage(
             {service: 'set_window_title', args: {title: 'pwned'}});</script>`,
        );
        for (const src of [`quirevale-file://${evil}`, 'https://example.com/']) {
          await app.driver.executeScript(
            `const f = document.createElement('iframe'); f.src = arguments[0]; document.body.appendChild(f);`,
            src,
          );
        }
        await sleep(2000);
        assert.equal(windowTitle(mainWindow), title);
        await app.driver.executeScript(`document.querySelectorAll('iframe').forEach((f) => f.remove())`);
      },

      async 'a close request the page refuses keeps the window'() {
        await app.driver.executeScript(`window.__closeAsked = 0; window.__allowClose = false;
          window.__quirevaleAutomation.shell.onCloseRequested(async () => {
            window.__closeAsked += 1;
            return window.__allowClose;
          });`);
        await sleep(300);
        requestClose(mainWindow);
        await waitFor(() => app.driver.executeScript('return window.__closeAsked === 1'), { what: 'the page asked' });
        await sleep(1000);
        assert.deepEqual(windowsNamed(title), [mainWindow]);
        assert.deepEqual(await callShell(app.driver, 'appVersion'), { ok: true, value: projectVersion() });
      },

      async 'a close request the page agrees to closes the window'() {
        await app.driver.executeScript('window.__allowClose = true');
        requestClose(mainWindow);
        await waitForNoWindow(title);
      },
    },
  };
}

/** A page that cannot answer never keeps the window open. */
export function unresponsivePageCases() {
  let app;
  const title = `qv-e2e 无响应 ${process.pid}`;
  return {
    name: 'close request to a page that does not answer',
    async before() {
      app = await startApp();
      await waitForStartup(app.driver);
      await callShell(app.driver, 'setWindowTitle', title);
      await waitForWindow(title);
    },
    async after() {
      await app?.close();
    },
    cases: {
      async 'a page whose script hangs cannot keep the window open'() {
        // The page would refuse, but its script is busy for a minute.
        await app.driver.executeScript(`window.__quirevaleAutomation.shell.onCloseRequested(async () => false);
          setTimeout(() => { const end = Date.now() + 60000; while (Date.now() < end) {} }, 200);`);
        await sleep(1000);
        requestClose(windowsNamed(title)[0]);
        await sleep(3000);
        assert.equal(windowsNamed(title).length, 1, 'the shell waits a while for the page');
        await waitForNoWindow(title, 30000);
      },
    },
  };
}
