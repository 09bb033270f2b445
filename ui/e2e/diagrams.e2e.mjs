// Diagrams in the real window: drawn in the page on first sight and answered
// from the render cache afterwards, edited in place, broken ones kept as
// source, dark variants, labels that try to run script, and a sidecar that
// never answers.
import assert from 'node:assert/strict';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { waitForNativeTitle } from './appWindow.mjs';
import { withDocument } from './documentWindow.mjs';
import { pressCtrl, PRODUCT, PROSE, QUIET_SETTINGS, waitForEditorText } from './editorPage.mjs';
import { isolatedHome, waitFor } from './harness.mjs';

const FLOWCHART = '```mermaid\ngraph TD\n  A[Start] --> B{Choice}\n  B -->|yes| C[Done]\n```';
const SEQUENCE = '```mermaid\nsequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi\n```';
const LAST = 'After the diagrams.';

/** The window on `text` with its last paragraph shown; the options as `withDocument` takes them. */
function withDiagrams({ fileName = 'diagrams.md', ...options }, body) {
  return withDocument({ fileName, ...options }, async (opened) => {
    await waitForEditorText(opened.driver, LAST, 'the document in the editor');
    await body(opened);
  });
}

/** Each diagram card as shown: its face, and what the face holds. */
function cards(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('${PROSE} [data-testid="mermaid-block"]')].map((card) => {
      const svg = card.querySelector('[data-testid="mermaid-render"] svg');
      const error = card.querySelector('[data-testid="mermaid-error"]');
      return {
        face: svg ? 'drawing' : error ? 'error' : card.querySelector('[data-testid="mermaid-loading"]') ? 'loading'
          : card.querySelector('[data-testid="mermaid-source"]') ? 'editing' : card.querySelector('[data-testid="mermaid-empty"]') ? 'empty' : 'none',
        svg: svg ? svg.outerHTML : null,
        drawnBy: card.querySelector('[data-testid="mermaid-render"]')?.dataset.source ?? null,
        error: error ? error.textContent : null,
        source: card.querySelector('[data-testid="mermaid-error-source"]')?.textContent ?? null,
      };
    });`);
}

async function waitForFaces(driver, faces, what) {
  let last = null;
  try {
    return await waitFor(
      async () => {
        last = await cards(driver);
        return last.length === faces.length && last.every((card, index) => card.face === faces[index]) ? last : null;
      },
      { timeoutMs: 60000, what },
    );
  } catch {
    throw new Error(`${what}: the cards show ${JSON.stringify(last?.map((card) => [card.face, card.error]))}`);
  }
}

const cacheText = (driver) => driver.executeScript('return document.querySelector(\'[title="渲染缓存"]\')?.textContent.trim() ?? null');

export function diagramCases() {
  return {
    name: 'diagrams',
    async before() {},
    async after() {},
    cases: {
      async 'a flowchart and a sequence diagram are drawn, and opened again they come from the render cache without drawing'() {
        const text = ['Diagrams below.', FLOWCHART, SEQUENCE, LAST].join('\n\n') + '\n';
        const home = isolatedHome();
        await withDiagrams({ text, home, keepHome: true }, async ({ driver }) => {
          const drawn = await waitForFaces(driver, ['drawing', 'drawing'], 'both diagrams drawn');
          assert.deepEqual(drawn.map((card) => card.drawnBy), ['webview', 'webview']);
          await waitFor(async () => (await cacheText(driver))?.startsWith('缓存 2 项'), { what: 'two drawings in the cache' });
        });
        await withDiagrams({ text, home }, async ({ driver }) => {
          const shown = await waitForFaces(driver, ['drawing', 'drawing'], 'both diagrams from the cache');
          assert.ok(shown[1].svg.includes('Alice'));
          assert.deepEqual(shown.map((card) => card.drawnBy), ['cache', 'cache'], 'the second opening draws nothing');
        });
      },

      async 'a document of 50 diagrams is shown and takes typing at once; diagrams in view are drawn first, the rest as they come near'() {
        const blocks = ['Diagrams below.'];
        for (let n = 0; n < 50; n += 1) blocks.push(`Paragraph ${n}.`, '```mermaid\n' + `graph LR\n  A${n}[Step ${n}] --> B${n}[Next ${n}]` + '\n```');
        const text = [...blocks, LAST].join('\n\n') + '\n';
        await withDiagrams({ text }, async ({ driver, home }) => {
          const paragraph = await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[contains(., 'Diagrams below.')]`));
          await paragraph.click();
          await driver.actions().sendKeys(Key.END, ' Typed.').perform();
          await waitForNativeTitle(home, `● diagrams — ${PRODUCT}`);
          const faces = async () => (await cards(driver)).map((card) => card.face);
          await waitFor(async () => (await faces())[0] === 'drawing', { timeoutMs: 60000, what: 'the first diagram drawn' });
          const early = await faces();
          assert.equal(early.length, 50);
          assert.equal(early[49], 'loading', 'the last diagram waits until it comes near');
          await driver.executeScript(`[...document.querySelectorAll('${PROSE} [data-testid="mermaid-block"]')].at(-1).scrollIntoView()`);
          let last = null;
          await waitFor(async () => (last = await cards(driver)).at(-1).face === 'drawing', { timeoutMs: 60000, what: 'the last diagram drawn once in view' }).catch(
            (error) => {
              error.message += ` — faces: ${last?.map((card) => card.face).join(' ')}; last error: ${last?.at(-1).error}`;
              throw error;
            },
          );
        });
      },

      async 'editing a diagram and applying redraws it, and the file changes only in that block'() {
        const text = ['Diagrams below.', FLOWCHART, SEQUENCE, LAST].join('\n\n') + '\n';
        await withDiagrams({ text }, async ({ driver, home, file }) => {
          await waitForFaces(driver, ['drawing', 'drawing'], 'both diagrams drawn');
          const cardsShown = await driver.findElements(By.css(`${PROSE} [data-testid="mermaid-block"]`));
          await cardsShown[0].findElement(By.css('[data-testid="mermaid-edit"]')).click();
          const source = await cardsShown[0].findElement(By.css('[data-testid="mermaid-source"]'));
          await source.click();
          await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys(Key.ENTER, '  C --> D[Shipped]').perform();
          await cardsShown[0].findElement(By.css('[data-testid="mermaid-apply"]')).click();
          let last = null;
          await waitFor(async () => (last = await cards(driver))[0].svg?.includes('Shipped'), { timeoutMs: 30000, what: 'the edited diagram drawn' }).catch(
            (error) => {
              error.message += ` — cards: ${JSON.stringify(last?.map((card) => [card.face, card.error]))}`;
              throw error;
            },
          );
          await waitForNativeTitle(home, `● diagrams — ${PRODUCT}`);
          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `diagrams — ${PRODUCT}`);
          const expected = text.replace('  B -->|yes| C[Done]\n```', '  B -->|yes| C[Done]\n  C --> D[Shipped]\n```');
          assert.equal(readFileSync(file, 'utf8'), expected);
        });
      },

      async 'an invalid diagram shows its error and source and is saved unchanged'() {
        const broken = '```mermaid\ngraph TD\n  A --> \n  ((( nonsense\n```';
        const text = ['Diagrams below.', broken, `${LAST} Edited`].join('\n\n') + '\n';
        await withDiagrams({ text }, async ({ driver, home, file }) => {
          const [card] = await waitForFaces(driver, ['error'], 'the error face');
          assert.match(card.error, /^Mermaid 语法错误（主题 default，代码指纹 [0-9a-f]{8}）：/);
          assert.equal(card.source, 'graph TD\n  A --> \n  ((( nonsense');
          const paragraph = await driver.findElement(By.xpath(`//*[contains(@class, 'qv-prose')]//p[contains(., 'Edited')]`));
          await paragraph.click();
          await driver.actions().sendKeys(Key.END, '!').perform();
          await waitForNativeTitle(home, `● diagrams — ${PRODUCT}`);
          await pressCtrl(driver, 's');
          await waitForNativeTitle(home, `diagrams — ${PRODUCT}`);
          assert.equal(readFileSync(file, 'utf8'), text.replace(`${LAST} Edited`, `${LAST} Edited!`));
        });
      },

      async 'the dark diagram theme draws the dark variant'() {
        const text = ['Diagrams below.', FLOWCHART, LAST].join('\n\n') + '\n';
        let light = null;
        await withDiagrams({ text }, async ({ driver }) => {
          [light] = await waitForFaces(driver, ['drawing'], 'the default drawing');
        });
        const settings = { ...QUIET_SETTINGS, render: { mermaidTheme: 'dark', debounceMs: 400, timeoutMs: 15000 } };
        await withDiagrams({ text, settings }, async ({ driver }) => {
          const [dark] = await waitForFaces(driver, ['drawing'], 'the dark drawing');
          const fills = (svg) => [...svg.matchAll(/fill:\s*(#[0-9a-fA-F]{3,6})/g)].map((match) => match[1].toLowerCase());
          assert.notDeepEqual(fills(dark.svg), fills(light.svg));
        });
      },

      async 'a diagram whose labels carry a script or an event handler runs nothing'() {
        const hostile =
          '```mermaid\ngraph TD\n  A["<img src=x onerror=window.__qvRan=1>"] --> B["<script>window.__qvRan=2</script>"]\n  B --> C[<a href="javascript:window.__qvRan=3">link</a>]\n```';
        const text = ['Diagrams below.', hostile, LAST].join('\n\n') + '\n';
        await withDiagrams({ text }, async ({ driver }) => {
          await waitFor(async () => ['drawing', 'error'].includes((await cards(driver))[0]?.face), { what: 'the diagram settled' });
          await driver.sleep(1000);
          const found = await driver.executeScript(`
            const card = document.querySelector('${PROSE} [data-testid="mermaid-block"]');
            card.querySelectorAll('a').forEach((link) => link.click());
            return {
              ran: window.__qvRan ?? null,
              scripts: card.querySelectorAll('script').length,
              handlers: [...card.querySelectorAll('*')].filter((element) => [...element.attributes].some((attribute) => /^on/i.test(attribute.name))).length,
              javascriptLinks: [...card.querySelectorAll('[href], [*|href]')].filter((element) => /javascript:/i.test(element.getAttribute('href') ?? element.getAttribute('xlink:href') ?? '')).length,
            };`);
          assert.deepEqual(found, { ran: null, scripts: 0, handlers: 0, javascriptLinks: 0 });
        });
      },

      async 'a sidecar that never answers: the request times out, the page draws the diagram itself and the next look comes from the cache'() {
        const home = isolatedHome();
        const sidecar = path.join(home.work, 'slow-mmdc');
        writeFileSync(sidecar, '#!/bin/sh\nexec sleep 60\n');
        chmodSync(sidecar, 0o755);
        const settings = { ...QUIET_SETTINGS, mermaidSidecarPath: sidecar, render: { mermaidTheme: 'default', debounceMs: 400, timeoutMs: 2000 } };
        const text = ['Diagrams below.', FLOWCHART, LAST].join('\n\n') + '\n';
        await withDiagrams({ text, home, settings }, async ({ driver }) => {
          const [card] = await waitForFaces(driver, ['error'], 'the time-out message');
          assert.match(card.error, /^图表渲染超时：第 \d+ 次请求整体超过 2000 毫秒（含 0 毫秒防抖，主题 default）。/);
          // The host ends the sidecar after its own limit; the page then draws and stores the drawing.
          await waitFor(async () => (await cacheText(driver))?.startsWith('缓存 1 项'), { timeoutMs: 40000, what: 'the drawing stored' });
          await driver.findElement(By.css(`${PROSE} [data-testid="mermaid-refresh"]`)).click();
          await waitForFaces(driver, ['drawing'], 'the drawing from the cache');
        });
      },
    },
  };
}
