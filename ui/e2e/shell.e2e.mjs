// The window shell, end to end: the page, the bridge from the page, the
// start-up file, and the walls around the app's origin.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { appPageUrl, invokeFromPage, isolatedHome, killLiveDrivers, sleep, startApp, waitFor } from './harness.mjs';

const APP_ID = 'top.brightfield.quirevale';

/** One window serves the cases that do not care about start-up. */
export function shellCases() {
  let app;
  const home = isolatedHome();
  const startupFile = path.join(home.work, '启动 文件.md');
  writeFileSync(startupFile, '# 启动\n');

  return {
    name: 'window shell',
    async before() {
      app = await startApp({ home, appArgs: ['-x', startupFile, path.join(home.work, 'second.md')] });
      await waitFor(async () => (await app.driver.getCurrentUrl()) === appPageUrl, { what: 'the app page' });
    },
    async after() {
      await app?.close();
    },
    cases: {
      async 'the page loads with its title, language and theme, then shows the frame'() {
        const { driver } = app;
        assert.match(await driver.getTitle(), /Quirevale \/ 砚舟$/);
        const facts = await driver.executeScript(`return {
          lang: document.documentElement.lang,
          theme: document.documentElement.dataset.theme,
          roots: document.querySelectorAll('#app').length,
          shown: Boolean(document.querySelector('[data-testid="app-loading"], [data-testid="frame"]')),
          desktop: Boolean(window.webkit?.messageHandlers?.quirevale),
        }`);
        assert.deepEqual(facts, { lang: 'zh-CN', theme: 'light', roots: 1, shown: true, desktop: true });
      },

      async 'the window is 1280 by 840 at start'() {
        const size = await app.driver.executeScript('return [window.innerWidth, window.innerHeight]');
        assert.deepEqual(size, [1280, 840]);
      },

      async 'get_app_dirs answers the isolated XDG folders in order'() {
        const reply = await app.driver.executeAsyncScript(`const done = arguments[0];
          window.__quirevaleAutomation.invoke('get_app_dirs', {}).then(
            (v) => done({ keys: Object.keys(v), value: v }), (e) => done({ error: String(e) }));`);
        assert.deepEqual(reply.keys, ['configDir', 'cacheDir', 'dataDir', 'homeDir']);
        assert.equal(reply.value.configDir, path.join(home.env.XDG_CONFIG_HOME, APP_ID));
        assert.equal(reply.value.cacheDir, path.join(home.env.XDG_CACHE_HOME, APP_ID));
        assert.equal(reply.value.dataDir, path.join(home.env.XDG_DATA_HOME, APP_ID));
        assert.equal(reply.value.homeDir, home.env.HOME);
      },

      async 'write_file then read_file from the page keeps the text exactly'() {
        const file = path.join(home.work, '笔记.md');
        const text = '\uFEFF# 标题\r\n\r\n- [ ] 任务 ✓ \u2028 </script>\n';
        assert.deepEqual(await invokeFromPage(app.driver, 'write_file', { path: file, content: text }), {
          ok: true,
          value: null,
        });
        assert.deepEqual(await invokeFromPage(app.driver, 'read_file', { path: file }), { ok: true, value: text });
      },

      async 'a failed command rejects with one message string'() {
        const missing = path.join(home.work, 'missing.md');
        const reply = await invokeFromPage(app.driver, 'read_file', { path: missing });
        assert.equal(reply.ok, false);
        assert.match(reply.error, /missing\.md/);
        const wrongType = await invokeFromPage(app.driver, 'read_file', { path: 7 });
        assert.equal(wrongType.ok, false);
        assert.match(wrongType.error, /read_file/);
        assert.match(wrongType.error, /path/);
        const unknown = await invokeFromPage(app.driver, 'format_disk', {});
        assert.equal(unknown.ok, false);
        assert.match(unknown.error, /format_disk/);
      },

      async 'a request nested too deep or too wide settles with an error and the bridge keeps serving'() {
        const outcomes = await app.driver.executeAsyncScript(
          `const done = arguments[0];
           const invoke = (args) => window.__quirevaleAutomation.invoke('get_app_dirs', args).then(
             () => 'answered', (error) => String(error));
           let deep = [];
           for (let i = 0; i < 47700; i++) deep = [deep];
           const wide = {};
           for (let i = 0; i < 100000; i++) wide['k' + i] = 0;
           Promise.all([invoke({ x: deep }), invoke(wide)]).then(done);`,
        );
        assert.equal(outcomes.length, 2);
        for (const outcome of outcomes) assert.notEqual(outcome, 'answered');
        assert.match(outcomes[1], /对象成员过多/);
        assert.equal((await invokeFromPage(app.driver, 'get_app_dirs')).ok, true);
      },

      async 'the first existing file on the command line is shown, and take_startup_file answers it only once'() {
        // The page itself took the start-up file when it started.
        await waitFor(
          async () =>
            (await app.driver.executeScript(
              'return document.querySelector(\'[data-testid="editor-host"] .qv-prose\')?.textContent ?? null',
            )) === '启动',
          { what: 'the start-up document in the editor' },
        );
        assert.equal(await app.driver.getTitle(), '启动 文件 — Quirevale / 砚舟');
        assert.deepEqual(await invokeFromPage(app.driver, 'take_startup_file'), { ok: true, value: null });
      },

      async 'a script navigation to a remote origin is refused and the page stays'() {
        const { driver } = app;
        await driver.executeScript('window.__stayMarker = 42; location.href = "https://example.com/";');
        await sleep(1500);
        assert.equal(await driver.getCurrentUrl(), appPageUrl);
        assert.equal(await driver.executeScript('return window.__stayMarker'), 42);
      },

      async 'navigations to data:, about:, the picture scheme and other app paths are refused too'() {
        const { driver } = app;
        const picture = path.join(home.work, 'page.html');
        writeFileSync(picture, '<p>local</p>');
        const targets = [
          'data:text/html,<p>x</p>',
          'about:blank',
          `quirevale-file://${picture}`,
          'quirevale://app/%2e%2e/%2e%2e/etc/passwd',
          'quirevale://app/missing.html',
        ];
        for (const target of targets) {
          await driver.executeScript('window.__stayMarker = 7; location.href = arguments[0];', target);
          await sleep(700);
          assert.equal(await driver.getCurrentUrl(), appPageUrl, target);
          assert.equal(await driver.executeScript('return window.__stayMarker'), 7, target);
        }
      },

      async 'a foreign document in a frame never reaches the bridge'() {
        const { driver } = app;
        const marker = path.join(home.work, 'frame-reached-bridge.txt');
        const evil = path.join(home.work, 'evil.html');
        writeFileSync(
          evil,
          `<script>window.webkit.messageHandlers.quirevale.postMessage(
             {cmd: 'write_file', args: {path: ${JSON.stringify(marker)}, content: 'x'}});</script>`,
        );
        const frames = [`quirevale-file://${evil}`, 'https://example.com/'];
        for (const src of frames) {
          await driver.executeScript(
            `const f = document.createElement('iframe'); f.src = arguments[0]; document.body.appendChild(f);`,
            src,
          );
        }
        await sleep(2000);
        assert.equal(existsSync(marker), false, 'a framed document wrote through the bridge');
        assert.equal(await driver.getCurrentUrl(), appPageUrl);
      },

      async 'the page runs under a content security policy without eval'() {
        const outcome = await app.driver.executeScript(
          `try { (0, eval)('1 + 1'); return 'eval ran'; } catch (e) { return e.name; }`,
        );
        assert.equal(outcome, 'EvalError');
      },

      async 'window.open makes no new window'() {
        const { driver } = app;
        const opened = await driver.executeScript('return window.open("quirevale://app/index.html") === null');
        await sleep(500);
        assert.equal(opened, true);
        assert.equal((await driver.getAllWindowHandles()).length, 1);
      },

      async 'the picture scheme serves regular files and refuses directories, devices and FIFOs'() {
        const { driver } = app;
        const png = path.join(home.work, 'dot.png');
        // 1×1 transparent PNG
        writeFileSync(
          png,
          Buffer.from(
            'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
            'base64',
          ),
        );
        const load = (src) =>
          driver.executeAsyncScript(
            `const [src, done] = arguments; const img = new Image();
             img.onload = () => done('loaded ' + img.naturalWidth + 'x' + img.naturalHeight);
             img.onerror = () => done('refused'); img.src = src;`,
            src,
          );
        assert.equal(await load(`quirevale-file://${png}`), 'loaded 1x1');
        assert.equal(await load(`quirevale-file://${home.work}`), 'refused');
        assert.equal(await load(`quirevale-file://${path.join(home.work, 'none.png')}`), 'refused');
        assert.equal(await load('quirevale-file:///dev/zero'), 'refused');
        const fifo = path.join(home.work, 'pipe.png');
        assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
        assert.equal(await load(`quirevale-file://${fifo}`), 'refused');
      },
    },
  };
}

/** Without --automation the window refuses to be driven. */
export function automationCases() {
  return {
    name: 'automation flag',
    async before() {},
    async after() {},
    cases: {
      async 'without --automation no WebDriver session can take the window'() {
        let app;
        const attempt = startApp({ automation: false }).then((started) => {
          app = started;
          return 'session';
        });
        const outcome = await Promise.race([
          attempt.catch((error) => `refused: ${error.message.split('\n')[0]}`),
          sleep(30000).then(() => 'no session within 30 s'),
        ]);
        await app?.close();
        killLiveDrivers();
        console.log(`       (${outcome})`);
        assert.notEqual(outcome, 'session', 'a driver took a window started without --automation');
      },
    },
  };
}
