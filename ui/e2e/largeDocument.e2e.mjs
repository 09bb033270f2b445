// A large file in the real window: only what is near the viewport is drawn,
// yet the cursor reaches both ends and a save writes exactly the file plus
// what was typed.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { Key } from 'selenium-webdriver';
import { waitForNativeTitle } from './appWindow.mjs';
import { withDocument } from './documentWindow.mjs';
import { pressCtrl, PRODUCT, PROSE, typeAtEndOfParagraph } from './editorPage.mjs';
import { waitFor } from './harness.mjs';

const FIRST = 'Opening paragraph of the large file.';
const LAST = 'Closing paragraph of the large file.';

/** About 5 MB of short sections: headings, paragraphs with line breaks in CR LF, lists, tables, code. */
function largeFile() {
  const sections = [`# Large file\r\n\r\n${FIRST}`];
  // The length is counted as the sections come: joining them all at every
  // step made this fixture take minutes of its own, more on a busy machine.
  for (let i = 0, length = sections[0].length; length < 5 * 1024 * 1024; i += 1) {
    const section =
      `## Section ${i}\r\n\r\nA paragraph of section ${i}, with *emphasis*, **strong** text\r\nand a second line.\r\n\r\n` +
      `- item ${i}\r\n- item two\r\n\r\n| key | value |\r\n|-----|:-----:|\r\n| ${i} | ok |\r\n\r\n` +
      '```sh\r\necho section\r\n```';
    sections.push(section);
    length += section.length;
  }
  sections.push(LAST);
  return `${sections.join('\r\n\r\n')}\r\n`;
}

/** Starts the window on `text` as large.md, runs `body`, and always ends it. */
function withFile(text, body) {
  return withDocument({ text, fileName: 'large.md' }, body);
}

async function waitForText(driver, text, timeoutMs) {
  await waitFor(() => driver.executeScript(`return document.querySelector('${PROSE}')?.textContent.includes(arguments[0])`, text), {
    timeoutMs,
    what: `"${text}" in the editor`,
  });
}

export function largeDocumentCases() {
  return {
    name: 'large document',
    async before() {},
    async after() {},
    cases: {
      async 'a 5 MB file takes typing at the top and at the end (Ctrl+End) while the rest is read, and saves only the two edits'() {
        const original = largeFile();
        await withFile(original, async ({ driver, home, file }) => {
          // Both ends are read first: typing needs no wait for the rest.
          await waitForText(driver, LAST, 60000);
          await typeAtEndOfParagraph(driver, FIRST, ' top');
          await pressCtrl(driver, Key.END);
          await driver.actions().sendKeys(' end').perform();
          await waitForNativeTitle(home, `● large — ${PRODUCT}`, 60000);
          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `large — ${PRODUCT}`, 60000);
          const expected = original.replace(FIRST, `${FIRST} top`).replace(`${LAST}\r\n`, `${LAST} end\r\n`);
          assert.equal(readFileSync(file, 'utf8'), expected);
        });
      },

      async 'the code blocks of a large file are coloured where the user scrolls to, and the file stays as it was'() {
        const sections = [FIRST];
        for (let i = 0, length = FIRST.length; length < 1024 * 1024; i += 1) {
          sections.push(`## Part ${i}\n\nText of part ${i}.`, '```ts\n' + `const part${i}: number = ${i};\n`.repeat(20) + '```');
          length += sections.at(-2).length + sections.at(-1).length + 4;
        }
        const original = `${[...sections, LAST].join('\n\n')}\n`;
        await withFile(original, async ({ driver, home, file }) => {
          await waitForText(driver, LAST, 60000);
          const visibleColoured = () =>
            driver.executeScript(`
              const port = document.querySelector('${PROSE}').closest('[data-testid="editor-host"]').getBoundingClientRect();
              const seen = [...document.querySelectorAll('${PROSE} pre')].filter((pre) => {
                const box = pre.getBoundingClientRect();
                return box.bottom > Math.max(0, port.top) && box.top < Math.min(innerHeight, port.bottom);
              });
              return seen.length > 0 && seen.every((pre) => pre.querySelector('span.shiki-token')) ? seen.length : 0;`);
          await waitFor(visibleColoured, { timeoutMs: 60000, what: 'the code blocks of the first screen coloured' });
          for (const share of [0.5, 0.8]) {
            await driver.executeScript(`
              let scroller = document.querySelector('${PROSE}');
              while (scroller && !['auto', 'scroll'].includes(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
              scroller.scrollTop = scroller.scrollHeight * arguments[0];`, share);
            await waitFor(visibleColoured, { timeoutMs: 60000, what: `the code blocks at ${share * 100} % of the file coloured` });
          }
          await waitForNativeTitle(home, `large — ${PRODUCT}`);
          assert.equal(readFileSync(file, 'utf8'), original);
        });
      },

      async 'a line the parser would take minutes on stays as source, and the rest of the file is read and editable'() {
        // Ten thousand characters of nested list markers: the parser needs far longer than any limit.
        const original = `${FIRST}\n\nBefore the slow line.\n\n${'- '.repeat(5000)}a\n\n${LAST}\n`;
        await withFile(original, async ({ driver, home, file }) => {
          await waitForText(driver, LAST, 120000);
          await typeAtEndOfParagraph(driver, LAST, ' edited');
          await waitForNativeTitle(home, `● large — ${PRODUCT}`, 60000);
          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `large — ${PRODUCT}`, 60000);
          assert.equal(readFileSync(file, 'utf8'), original.replace(LAST, `${LAST} edited`));
        });
      },
    },
  };
}
