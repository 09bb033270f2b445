// The window on a machine that other programs keep busy: what it shows must
// not depend on how busy the machine is.
import assert from 'node:assert/strict';
import { BUSY_CPU, withBusyLoops } from './busyLoops.mjs';
import { withDocument } from './documentWindow.mjs';
import { PROSE } from './editorPage.mjs';
import { waitFor } from './harness.mjs';

const LAST = 'The last paragraph of the note.';

/** A few kilobytes of an everyday note: headings, emphasis, lists, a table, code, a quote. */
function ordinaryNote() {
  const parts = ['# Weekly note', 'Plans for the week, with *emphasis*, **strong** text and a [link](https://example.com).'];
  for (let day = 1; day <= 5; day += 1) {
    parts.push(
      `## Day ${day}`,
      `- [x] review the draft of day ${day}\n- [ ] answer the mail\n  - the nested item\n- call back`,
      `1. first\n2. second with ~~a change~~\n3. third`,
      `| task | hours | state |\n|------|:-----:|-------|\n| write | ${day} | done |\n| read | 2 | open |`,
      '```ts\nconst total = items.reduce((sum, item) => sum + item.price, 0);\n```',
      `> A quote for day ${day}, with \`inline code\` and $x^2$ in it.`,
    );
  }
  parts.push(LAST);
  return `${parts.join('\n\n')}\n`;
}

/** How many times the note is opened: the fault showed on some starts only. */
const OPENS = 6;

export function busyMachineCases() {
  return {
    name: 'busy machine',
    async before() {},
    async after() {},
    cases: {
      async 'an ordinary note opened while two busy loops run is read into its blocks every time, never kept as source'() {
        const text = ordinaryNote();
        await withBusyLoops(2, async () => {
          for (let open = 1; open <= OPENS; open += 1) {
            // The window shares a core with the loops and yields to them, as to any busier program.
            await withDocument({ text, fileName: 'note.md', niceness: 10, cpu: BUSY_CPU }, async ({ driver }) => {
              const seen = await waitFor(
                () =>
                  driver.executeScript(
                    `const prose = document.querySelector('${PROSE}');
                     if (!prose?.textContent.includes(arguments[0]) || prose.getAttribute('contenteditable') !== 'true') return null;
                     return {
                       sourceBlocks: prose.querySelectorAll('.qv-raw-block').length,
                       headings: prose.querySelectorAll('h2').length,
                       warnings: document.querySelector('[data-testid="parse-warnings"]')?.title ?? '',
                     };`,
                    LAST,
                  ),
                { timeoutMs: 180000, what: `open ${open}: the note shown` },
              );
              assert.deepEqual(seen, { sourceBlocks: 0, headings: 5, warnings: '' }, `open ${open}`);
            });
          }
        });
      },
    },
  };
}
