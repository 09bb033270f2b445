// Spell checking in the real window, in English from Debian's hunspell
// dictionary: a misspelled word typed in prose gets the web view's red underline and the
// context menu offers replacements first, one of which goes into the file;
// the same word typed in a code block is neither underlined nor offered
// replacements.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { mainWindow } from './appWindow.mjs';
import { withDocument } from './documentWindow.mjs';
import { pressCtrl, PROSE, QUIET_SETTINGS, storedSettings, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { sleep, waitFor } from './harness.mjs';

const LAST = 'After everything.';
const storedSpellcheck = (home) => storedSettings(home)?.spellcheck ?? null;
const TEXT = ['text-cut', 'text-copy', 'text-paste', 'text-select-all'];

function run(program, args) {
  const result = spawnSync(program, args, { encoding: 'utf8', timeout: 20000, maxBuffer: 64 * 1024 * 1024 });
  if (result.status !== 0) throw new Error(`${program} ${args.join(' ')} failed: ${result.stderr}`);
  return result.stdout;
}

/** The box of the `index`-th occurrence of `word` in the elements `selector` finds, in window coordinates. */
function wordBox(driver, selector, word) {
  return driver.executeScript(
    `const [selector, word] = arguments;
     for (const element of document.querySelectorAll(selector)) {
       const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
       for (let node = walker.nextNode(); node; node = walker.nextNode()) {
         const at = node.data.indexOf(word);
         if (at < 0) continue;
         const range = document.createRange();
         range.setStart(node, at);
         range.setEnd(node, at + word.length);
         const box = range.getBoundingClientRect();
         return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
       }
     }
     return null;`,
    selector,
    word,
  );
}

/**
 * How many clearly red pixels the window shows in the band from the middle of
 * the word's box to a few pixels below it, where the checker's underline is
 * drawn. Taken from the X server, as the user sees the window; the web view
 * fills the window, so page and window coordinates agree.
 */
function redPixelsUnder(home, box) {
  const file = path.join(os.tmpdir(), `qv-spell-${process.pid}.png`);
  try {
    run('import', ['-window', String(mainWindow(home).id), `png:${file}`]);
    const x = Math.floor(box.left);
    const y = Math.floor((box.top + box.bottom) / 2);
    const width = Math.ceil(box.right - box.left);
    const height = Math.ceil(box.bottom - y + 5);
    const pixels = run('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-depth', '8', 'txt:-']);
    let red = 0;
    for (const match of pixels.matchAll(/^\d+,\d+: \((\d+),(\d+),(\d+)/gm)) {
      const [r, g, b] = match.slice(1, 4).map(Number);
      if (r > 170 && g < 110 && b < 110) red += 1;
    }
    return red;
  } finally {
    rmSync(file, { force: true });
  }
}

function menuEntries(driver) {
  return driver.executeScript(`
    const menu = document.querySelector('[data-testid="context-menu"]');
    if (!menu) return null;
    return [...menu.querySelectorAll('[data-testid="context-menu-item"]')].map((entry) => ({ id: entry.dataset.item, label: entry.textContent.trim() }));`);
}

/** Right-clicks the middle of `box` with the X server's pointer, as a user does. */
function rightClick(home, box) {
  const window = String(mainWindow(home).id);
  run('xdotool', ['mousemove', '--window', window, String(Math.round((box.left + box.right) / 2)), String(Math.round((box.top + box.bottom) / 2))]);
  run('xdotool', ['click', '3']);
}

async function closeMenu(driver) {
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => (await menuEntries(driver)) === null, { what: 'the context menu closed' });
}

export function spellcheckCases() {
  return {
    name: 'spell checking',
    async before() {},
    async after() {},
    cases: {
      async 'spell check: a misspelled word in prose is underlined and replaced from the menu, never in a code block'() {
        const text = ['Prose line:', '```\ncode line:\n```', LAST].join('\n\n') + '\n';
        // The machine's only locale is C.UTF-8, which names no language: the dictionary is chosen in the settings.
        const settings = { ...QUIET_SETTINGS, spellcheck: { enabled: true, languages: ['en_US'] } };
        await withDocument({ text, settings, fileName: 'spell.md' }, async ({ driver, home, file }) => {
          await waitForEditorText(driver, LAST, 'the document in the editor');
          const paragraphEnd = async (selector, line) => {
            const element = await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//${selector}[text()="${line}"]`));
            await element.click();
            await driver.actions().sendKeys(Key.END).perform();
          };
          // The code block first: by the time the prose shows its underline, the code block would show one too.
          await paragraphEnd('pre/code', 'code line:');
          await driver.actions().sendKeys(' speling here').perform();
          await paragraphEnd('p', 'Prose line:');
          await driver.actions().sendKeys(' Some speling mistake and more').perform();
          await waitForEditorText(driver, 'Some speling mistake and more', 'the typed words');

          const prose = await wordBox(driver, `${PROSE} p`, 'speling');
          const code = await wordBox(driver, `${PROSE} pre`, 'speling');
          const fine = await wordBox(driver, `${PROSE} p`, 'mistake');
          await waitFor(() => redPixelsUnder(home, prose) > 5, { what: 'the red underline under the misspelled word in prose' });
          assert.equal(redPixelsUnder(home, code), 0, 'no underline in the code block');
          assert.equal(redPixelsUnder(home, fine), 0, 'no underline under a word spelled right');

          rightClick(home, prose);
          const entries = await waitFor(
            async () => {
              const shown = await menuEntries(driver);
              return shown?.[0]?.id.startsWith('spelling-') ? shown : null;
            },
            { what: 'the replacements first in the menu' },
          );
          const offered = entries.filter((entry) => entry.id.startsWith('spelling-suggestion-'));
          assert.ok(offered.length >= 1 && offered.length <= 5, JSON.stringify(entries));
          assert.deepEqual(entries.slice(offered.length).map((entry) => entry.id), TEXT);
          const spelling = offered.find((entry) => entry.label === 'spelling');
          assert.ok(spelling, `"spelling" is offered: ${JSON.stringify(offered)}`);
          await driver.findElement(By.css(`[data-testid="context-menu"] [data-item="${spelling.id}"]`)).click();
          await waitForEditorText(driver, 'Some spelling mistake', 'the word replaced');

          // The menu over the code block's word is the plain text menu, and stays so.
          rightClick(home, code);
          await waitFor(async () => (await menuEntries(driver)) !== null, { what: 'the menu over the code block' });
          await sleep(500); // a lookup would have answered by now
          assert.deepEqual((await menuEntries(driver)).map((entry) => entry.id), TEXT);
          await closeMenu(driver);

          await sleep(400); // the editor's push after the last change
          await pressCtrl(driver, 's');
          await waitForTestId(driver, 'notice', (shown) => shown?.includes('已保存'));
          assert.equal(
            readFileSync(file, 'utf8'),
            ['Prose line: Some spelling mistake and more', '```\ncode line: speling here\n```', LAST].join('\n\n') + '\n',
          );

          // F7 turns the checker off; the status bar's switch and the stored setting follow.
          await driver.actions().sendKeys(Key.F7).perform();
          await waitFor(
            async () => (await driver.findElement(By.css('[data-testid="toggle-spellcheck"]')).getAttribute('aria-pressed')) === 'false',
            { what: 'the status bar switch off' },
          );
          await waitFor(() => storedSpellcheck(home)?.enabled === false, { what: 'spell checking stored as off' });
        });
      },
    },
  };
}
