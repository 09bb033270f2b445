// The program as the desktop starts it: one window a file, each a process of
// its own on the same home.
import assert from 'node:assert/strict';
import { existsSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { isolatedHome, startApp, waitFor } from './harness.mjs';

const APP_ID = 'top.brightfield.quirevale';

async function editorText(driver) {
  return driver.executeScript(
    'return document.querySelector(\'[data-testid="editor-host"] .qv-prose\')?.textContent ?? null',
  );
}

export function desktopCases() {
  return {
    name: 'desktop',
    async before() {},
    async after() {},
    cases: {
      async 'a second file opens in a window of its own beside the first, on the same home'() {
        const home = isolatedHome();
        const first = path.join(home.work, 'first.md');
        const second = path.join(home.work, 'second.md');
        writeFileSync(first, '# 第一\n');
        writeFileSync(second, '# 第二\n');
        const one = await startApp({ home, appArgs: [first] });
        let two;
        try {
          await waitFor(async () => (await editorText(one.driver)) === '第一', { what: 'the first file' });
          two = await startApp({ home, appArgs: [second] });
          await waitFor(async () => (await editorText(two.driver)) === '第二', { what: 'the second file' });
          assert.equal(await editorText(one.driver), '第一');
          assert.equal(await two.driver.getTitle(), 'second — Quirevale / 砚舟');
        } finally {
          await two?.close({ keepHome: true });
          await one.close({ keepHome: true });
        }
        // Automated windows neither read nor leave a remembered size and place.
        const remembered = existsSync(path.join(home.env.XDG_STATE_HOME, APP_ID, 'window.json'));
        rmSync(home.root, { recursive: true, force: true });
        assert.equal(remembered, false);
      },
    },
  };
}
