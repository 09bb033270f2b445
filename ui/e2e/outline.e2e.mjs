// The outline in the real window: the sidebar's second tab, reached with its
// key, lists the document's headings as a tree; a click on a heading puts
// the cursor there and scrolls it to the top of the editor; a heading typed
// appears in it; a collapsed level hides its children; a document without
// headings says so, and the chosen tab survives in the settings.
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import { QUIET_SETTINGS, storedSettings, testIdText, waitForEditorText, waitForTestId } from './editorPage.mjs';
import { waitFor } from './harness.mjs';

const filler = (name) => Array.from({ length: 12 }, (_, i) => `${name} paragraph ${i} with enough words to take a line of its own.`).join('\n\n');

/** A document long enough to scroll, with a skipped level (a level 3 straight under a level 1). */
const GUIDE = [
  '# Guide',
  filler('Intro'),
  '### Straight to three',
  filler('Skip'),
  '## Install',
  filler('Install'),
  '### On Linux',
  filler('Linux'),
  '## Use',
  filler('Use'),
  '# Appendix',
  filler('Appendix'),
].join('\n\n');

/** The outline's drawn rows, top to bottom: indentation by depth, then the text; "*" marks the cursor's row. */
function outlineRows(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="outline-row"]')]
      .sort((a, b) => a.offsetTop - b.offsetTop)
      .map((row) => '  '.repeat(Number(row.dataset.depth)) + row.querySelector('[data-testid="outline-text"]').textContent
        + (row.classList.contains('is-current') ? ' *' : ''));`);
}

async function waitForRows(driver, expected, what) {
  let last = null;
  try {
    await waitFor(async () => ((last = await outlineRows(driver)), JSON.stringify(last) === JSON.stringify(expected)), { what });
  } catch {
    throw new Error(`${what}: the outline shows ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`);
  }
}

const rowElement = async (driver, text) =>
  driver.findElement(By.xpath(`//*[@data-testid="outline-row"][.//*[@data-testid="outline-text" and text()="${text}"]]`));

/** Where the heading holding the cursor is, against the top of the editor's scrolling area. */
function cursorHeading(driver) {
  return driver.executeScript(`
    const node = window.getSelection().anchorNode;
    const element = node && (node.nodeType === 1 ? node : node.parentElement);
    const heading = element && element.closest('h1, h2, h3, h4, h5, h6');
    if (!heading) return null;
    let scroller = heading.parentElement;
    while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
    return { text: heading.textContent, offset: heading.getBoundingClientRect().top - scroller.getBoundingClientRect().top, scrolled: scroller.scrollTop };
  `);
}

const storedTab = (home) => storedSettings(home)?.sidebar?.tab ?? null;

export function outlineCases() {
  return {
    name: 'outline',
    async before() {},
    async after() {},
    cases: {
      async 'outline: its key shows the headings as a tree, a click goes to the third, a typed heading joins, a level collapses'() {
        await withDocument({ text: `${GUIDE}\n`, fileName: 'guide.md' }, async ({ driver, home }) => {
          await waitForEditorText(driver, 'Appendix paragraph 11', 'the guide');
          await driver.findElement(By.css('.qv-prose p')).click();
          await driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('t').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
          await waitForTestId(driver, 'outline-tree');
          await waitFor(() => storedTab(home) === 'outline', { what: 'the outline tab stored' });
          await waitForRows(driver, ['Guide *', '  Straight to three', '  Install', '    On Linux', '  Use', 'Appendix'], 'the tree');

          await (await rowElement(driver, 'Install')).click();
          await waitFor(async () => {
            const at = await cursorHeading(driver);
            return at?.text === 'Install' && at.scrolled > 0 && Math.abs(at.offset) <= 2;
          }, { what: 'the cursor in the third heading, scrolled to the top' });
          await waitForRows(driver, ['Guide', '  Straight to three', '  Install *', '    On Linux', '  Use', 'Appendix'], 'the third heading marked');
          // The hold at the top ends; the heading stays where it was put.
          await new Promise((resolve) => setTimeout(resolve, 1200));
          const settled = await cursorHeading(driver);
          assert.ok(Math.abs(settled.offset) <= 2, `the heading stays at the top: ${JSON.stringify(settled)}`);

          // The cursor is at the heading's start: to its end, a new block, a heading typed as Markdown.
          await driver.actions().sendKeys(Key.END, Key.ENTER).perform();
          await driver.actions().sendKeys('## Fresh part').perform();
          await waitForRows(
            driver,
            ['Guide', '  Straight to three', '  Install', '  Fresh part *', '    On Linux', '  Use', 'Appendix'],
            'the typed heading, the level 3 after it now its child',
          );

          const toggle = async (text) => (await rowElement(driver, text)).findElement(By.css('[data-testid="outline-toggle"]')).click();
          await toggle('Fresh part');
          await waitForRows(driver, ['Guide', '  Straight to three', '  Install', '  Fresh part *', '  Use', 'Appendix'], 'Fresh part collapsed');
          await toggle('Guide');
          await waitForRows(driver, ['Guide *', 'Appendix'], 'Guide collapsed, marked for the cursor hidden under it');
          assert.equal(await testIdText(driver, 'outline-empty'), null);
        });
      },

      async 'outline: a heading far down a large document is drawn, then held at the top of the editor'() {
        const parts = Array.from({ length: 900 }, (_, i) => `## Part ${i}\n\n${filler(`Part ${i}`).split('\n\n').slice(0, 3).join('\n\n')}`);
        const settings = { ...QUIET_SETTINGS, sidebar: { visible: true, width: 248, tab: 'outline' } };
        await withDocument({ text: `# Large\n\n${parts.join('\n\n')}\n`, fileName: 'large.md', settings }, async ({ driver }) => {
          await waitForEditorText(driver, 'Part 0 paragraph 2', 'the large document');
          await waitForTestId(driver, 'outline-tree');
          const target = 'Part 640';
          const undrawn = await driver.executeScript(
            'return ![...document.querySelectorAll(".qv-prose h2")].some((h) => h.textContent === arguments[0])',
            target,
          );
          assert.equal(undrawn, true, 'the heading is not drawn before the click');
          // The outline draws the rows in its view: scroll it to the target's row first.
          await driver.executeScript('document.querySelector(\'[data-testid="outline-tree"]\').scrollTop = 641 * 27 - 100');
          let row = null;
          await waitFor(async () => (row = await rowElement(driver, target).catch(() => null)) !== null, { what: 'the row drawn' });
          await row.click();
          await waitFor(async () => {
            const at = await cursorHeading(driver);
            return at?.text === target && Math.abs(at.offset) <= 2;
          }, { what: `the cursor in "${target}", at the top` });
          await new Promise((resolve) => setTimeout(resolve, 1500));
          const settled = await cursorHeading(driver);
          assert.equal(settled?.text, target);
          assert.ok(Math.abs(settled.offset) <= 2, `the heading stays at the top while the blocks above are drawn: ${JSON.stringify(settled)}`);
          const marked = await driver.executeScript(
            'return document.querySelector(\'[data-testid="outline-row"].is-current [data-testid="outline-text"]\')?.textContent ?? null',
          );
          assert.equal(marked, target);
        });
      },

      async 'outline: a document without headings says so, on the tab kept in the settings'() {
        const settings = { ...QUIET_SETTINGS, sidebar: { visible: true, width: 248, tab: 'outline' } };
        await withDocument({ text: 'Only words here.\n', fileName: 'plain.md', settings }, async ({ driver }) => {
          await waitForEditorText(driver, 'Only words here.', 'the plain document');
          assert.equal(await waitForTestId(driver, 'outline-empty'), '文档中还没有标题。');
          const chosen = await driver.findElement(By.css('[data-testid="sidebar-tab-outline"]')).getAttribute('aria-selected');
          assert.equal(chosen, 'true');

          await driver.findElement(By.css('.qv-prose p')).click();
          await driver.actions().sendKeys(Key.HOME, Key.ENTER, Key.ARROW_UP, '# Title').perform();
          await waitForRows(driver, ['Title *'], 'the first heading');
          assert.equal(await testIdText(driver, 'outline-empty'), null);

          await driver.findElement(By.css('[data-testid="sidebar-tab-files"]')).click();
          await waitForTestId(driver, 'outline-tree', (text) => text === null);
        });
      },
    },
  };
}
