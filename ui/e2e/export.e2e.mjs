// Export in the real window: the toolbar's export menu, the native save
// picker answered by keyboard, the written HTML page opened in Debian's
// chromium (no script runs, nothing is fetched, diagrams are SVG, formulas
// MathML, the Markdown rides along intact) and the same document printed to
// PDF by the host.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { By } from 'selenium-webdriver';
import { waitForMainWindow } from './appWindow.mjs';
import { QUIET_SETTINGS, testIdText, waitForEditorText, waitForTestId, writeSettings } from './editorPage.mjs';
import { isolatedHome, repoRoot, sleep, startApp, waitFor } from './harness.mjs';
import { openInChromium } from './headlessChromium.mjs';
import { answerFileChooser, pressKeys, waitForNoWindow, waitForWindow } from './nativeWindows.mjs';

const LAST = 'Last line of the export sample.';
// Chromium will not start its sandbox as root; this wrapper leaves it out then.
const TEST_BROWSER = path.join(repoRoot, 'tests', 'host', 'fixtures', 'chromium-for-tests');

function sampleDocument(remotePicture) {
  return [
    '# Export sample',
    '',
    'Energy is $E=mc^2$ in one line.',
    '',
    '$$',
    '\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}',
    '$$',
    '',
    '```mermaid',
    'graph TD',
    '  A[Start here] --> B[Finish there]',
    '```',
    '',
    '| Name | Value |',
    '|---|---|',
    '| alpha | 1 |',
    '',
    '![dot](dot.png)',
    '',
    `![remote](${remotePicture})`,
    '',
    '```js',
    'const answer = 42;',
    '```',
    '',
    "<script>document.title = 'pwned'</script>",
    '',
    "<img src=\"x\" onerror=\"document.title = 'pwned'\">",
    '',
    'A closing </SCRIPT> tag and <!-- a comment --> in the text.',
    '',
    "Inline <img src=\"y\" onerror=\"document.title = 'pwned'\"> markup stays text.",
    '',
    LAST,
    '',
  ].join('\n');
}

/** A loopback server that records every request; stands for a remote picture. */
async function recordingServer() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { requests, url: `http://127.0.0.1:${server.address().port}/remote.png`, close: () => server.close() };
}

function writePng(file) {
  const run = spawnSync('convert', ['-size', '40x20', 'xc:tomato', `png:${file}`], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`convert failed: ${run.stderr}`);
}

/** The Markdown back from the page's source element: the line feeds around it dropped, the two rewrites undone. */
function markdownFromSource(text) {
  return text.replace(/^\n/, '').replace(/\n$/, '').replace(/<\\(\/script)/gi, '<$1').replace(/<\\!--/g, '<!--');
}

function run(program, args) {
  const result = spawnSync(program, args, { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`${program} ${args.join(' ')} failed: ${result.stderr}`);
  return result.stdout;
}

async function exportButtonState(driver) {
  return driver.executeScript(`
    const button = (title) => document.querySelector('[data-testid="toolbar"] [title="' + title + '"]');
    return { exportDisabled: button('导出').disabled, imageDisabled: button('插入图片（复制到资源目录）').disabled };`);
}

/** Chooses an entry of the export menu and answers the save picker with `target`; answers the notice. */
async function exportThroughMenu(driver, entry, pickerTitle, target, noticeStart) {
  await driver.findElement(By.css('[data-testid="export-menu-button"]')).click();
  await driver.findElement(By.css(`[data-testid="${entry}"]`)).click();
  const picker = await waitForWindow(pickerTitle);
  // While the picker is open the export counts as running.
  assert.deepEqual(await exportButtonState(driver), { exportDisabled: true, imageDisabled: true });
  await answerFileChooser(picker, target);
  const notice = await waitForTestId(driver, 'notice', (text) => text?.startsWith(noticeStart) ?? false, 60000);
  assert.deepEqual(await exportButtonState(driver), { exportDisabled: false, imageDisabled: false });
  return notice;
}

export function exportCases() {
  return {
    name: 'export',
    before: async () => {},
    after: async () => {},
    cases: {
      async 'export menu: the menu lists its entries, the file menu and the export menu close each other'() {
        const home = isolatedHome();
        writeSettings(home, QUIET_SETTINGS);
        const app = await startApp({ home });
        try {
          const { driver } = app;
          await waitForMainWindow(home);
          const button = await waitFor(async () => (await driver.findElements(By.css('[data-testid="export-menu-button"]')))[0], {
            what: 'the export button',
          });
          assert.equal(await button.getAttribute('title'), '导出');
          await button.click();
          const menu = await driver.findElement(By.css('[data-testid="export-menu"]'));
          const shown = await driver.executeScript(
            (menu) => ({
              heading: menu.querySelector('.qv-menu-label').textContent.trim(),
              entries: [...menu.querySelectorAll('[role="menuitem"]')].map((item) => {
                const hint = item.querySelector('kbd').textContent;
                return [item.textContent.replace(hint, '').trim(), hint.trim()];
              }),
            }),
            menu,
          );
          assert.deepEqual(shown, {
            heading: '导出为',
            entries: [
              ['网页（单文件，图表内联）', '.html'],
              ['PDF 文档', '.pdf'],
              ['复制 Markdown 源码', '.md'],
            ],
          });
          assert.equal(
            await driver.executeScript('return document.querySelector(".qv-menu-dismiss").getAttribute("aria-label")'),
            '关闭导出菜单',
          );
          // A press on the file menu's button lands on the layer: the export menu closes, nothing opens.
          const fileButton = await driver.findElement(By.css('[data-testid="file-menu-button"]'));
          await driver.actions().move({ origin: fileButton }).click().perform();
          assert.equal((await driver.findElements(By.css('[data-testid="export-menu"], [data-testid="file-menu"]'))).length, 0);
          await fileButton.click();
          assert.equal(
            await driver.executeScript('return document.querySelector(".qv-menu-dismiss").getAttribute("aria-label")'),
            '关闭文件菜单',
          );
          await driver.actions().move({ origin: button }).click().perform();
          assert.equal((await driver.findElements(By.css('[data-testid="export-menu"], [data-testid="file-menu"]'))).length, 0);
          await button.click();
          assert.equal((await driver.findElements(By.css('[data-testid="export-menu"]'))).length, 1);

          // A cancelled picker ends the export quietly and gives the buttons back.
          await driver.findElement(By.css('[data-testid="export-pdf"]')).click();
          const picker = await waitForWindow('导出 PDF');
          assert.deepEqual(await exportButtonState(driver), { exportDisabled: true, imageDisabled: true });
          await pressKeys(picker, 'Escape');
          await waitForNoWindow('导出 PDF');
          await waitFor(async () => !(await exportButtonState(driver)).exportDisabled, { what: 'the export button enabled again' });
          assert.deepEqual(await exportButtonState(driver), { exportDisabled: false, imageDisabled: false });
          await sleep(300);
          assert.equal(await testIdText(driver, 'notice'), null);
        } finally {
          await app.close();
        }
      },

      async 'export to HTML and PDF: a self-contained page that runs nothing and fetches nothing, and its print'() {
        const home = isolatedHome();
        const remote = await recordingServer();
        const file = path.join(home.work, 'export.md');
        const text = sampleDocument(remote.url);
        writePng(path.join(home.work, 'dot.png'));
        writeFileSync(file, text);
        writeSettings(home, QUIET_SETTINGS);
        const app = await startApp({ home, appArgs: [file], extraEnv: { QUIREVALE_BROWSER: TEST_BROWSER } });
        try {
          const { driver } = app;
          await waitForMainWindow(home);
          await waitForEditorText(driver, LAST, 'the document in the editor');

          // The editor shows the remote picture itself; from here on neither exporting nor the exported page may ask for it.
          await sleep(1000);
          remote.requests.length = 0;
          const htmlPath = path.join(home.work, 'export.html');
          const notice = await exportThroughMenu(driver, 'export-html', '导出 HTML', htmlPath, '已导出 HTML：');
          assert.ok(existsSync(htmlPath), 'the page is written');
          const page = readFileSync(htmlPath, 'utf8');
          // The host writes its own copy of the policy in front of the page; the notice counts the page the window composed.
          const hostPolicy = /^<!doctype html>(<meta http-equiv="Content-Security-Policy" content="[^"]*">)\n/.exec(page)?.[1] ?? '';
          assert.notEqual(hostPolicy, '');
          assert.equal(notice, `已导出 HTML：export.html（${Buffer.byteLength(page, 'utf8') - Buffer.byteLength(hostPolicy)} 字节）`);

          const opened = await openInChromium(pathToFileURL(htmlPath).href);
          let seen;
          try {
            seen = await opened.evaluate(`(() => {
              const local = document.querySelector('img[src="dot.png"]');
              const far = document.querySelector('img[src^="http:"]');
              const source = document.getElementById('quirevale-source');
              return {
                title: document.title,
                theme: document.documentElement.dataset.theme,
                scripts: [...document.scripts].map((script) => script.type),
                diagramSvg: document.querySelectorAll('figure.qv-mermaid > svg').length,
                diagramText: document.querySelector('figure.qv-mermaid')?.textContent ?? '',
                svgIds: [...document.querySelectorAll('figure.qv-mermaid [id]')].map((element) => element.id),
                inlineMath: document.querySelectorAll('span.qv-math-inline math').length,
                blockMath: document.querySelectorAll('div.qv-math-block math[display="block"]').length,
                tableCells: [...document.querySelectorAll('table td')].map((cell) => cell.textContent.trim()),
                code: document.querySelector('pre code.language-js')?.textContent ?? null,
                localLoaded: local ? local.complete && local.naturalWidth : null,
                farLoaded: far ? far.naturalWidth : null,
                rawBlocks: [...document.querySelectorAll('.qv-raw-block')].map((block) => block.textContent),
                handlers: document.querySelectorAll('[onerror], [onload], [onclick]').length,
                inlineHtml: [...document.querySelectorAll('code.qv-html-inline')].map((code) => code.textContent),
                source: source ? source.textContent : null,
                sourceIsLast: source === document.body.lastElementChild,
              };
            })()`);
          } finally {
            await opened.close();
          }
          assert.equal(seen.title, 'export');
          assert.equal(seen.theme, 'light');
          assert.deepEqual(seen.scripts, ['text/markdown']);
          assert.equal(seen.diagramSvg, 1);
          assert.match(seen.diagramText, /Start here[\s\S]*Finish there/);
          assert.ok(seen.svgIds.length > 0 && seen.svgIds.every((id) => id.startsWith('qv-export-mermaid-1')), seen.svgIds.join(' '));
          assert.equal(seen.inlineMath, 1);
          assert.equal(seen.blockMath, 1);
          assert.deepEqual(seen.tableCells, ['alpha', '1']);
          assert.equal(seen.code, 'const answer = 42;');
          assert.equal(seen.localLoaded, 40, 'the picture beside the page is shown');
          assert.equal(seen.farLoaded, 0, 'the remote picture is not loaded');
          assert.deepEqual(remote.requests, [], 'nothing reached the network');
          assert.deepEqual(seen.rawBlocks, ["<script>document.title = 'pwned'</script>", `<img src="x" onerror="document.title = 'pwned'">`]);
          assert.equal(seen.handlers, 0);
          assert.ok(seen.inlineHtml.includes(`<img src="y" onerror="document.title = 'pwned'">`), seen.inlineHtml.join(' | '));
          assert.equal(seen.sourceIsLast, true);
          assert.equal(markdownFromSource(seen.source), text);
          assert.ok(page.includes('A closing <\\/SCRIPT> tag and <\\!-- a comment -->'), 'the source is rewritten');

          const pdfPath = path.join(home.work, 'export.pdf');
          const pdfNotice = await exportThroughMenu(driver, 'export-pdf', '导出 PDF', pdfPath, '已导出 PDF：');
          const bytes = readFileSync(pdfPath).length;
          assert.equal(pdfNotice, `已导出 PDF：export.pdf（${TEST_BROWSER}，${bytes} 字节）`);
          const pdfText = run('pdftotext', ['-layout', pdfPath, '-']);
          for (const expected of ['Export sample', 'alpha', 'const answer = 42;', 'Start here', LAST]) {
            assert.ok(pdfText.includes(expected), `${expected} in the PDF:\n${pdfText}`);
          }
          // MathML is printed in mathematical italic letters.
          for (const formula of ['𝐸 = 𝑚𝑐2', '∑', '𝑛(𝑛']) assert.ok(pdfText.includes(formula), `${formula} in the PDF:\n${pdfText}`);
          assert.match(run('pdfinfo', [pdfPath]), /^Pages:\s+1$/m);
          assert.deepEqual(remote.requests, [], 'printing reached no network either');
          // Kept where QUIREVALE_E2E_SHOTS says, to be looked at.
          const shots = process.env.QUIREVALE_E2E_SHOTS ?? path.join(home.root, 'shots');
          mkdirSync(shots, { recursive: true });
          run('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', pdfPath, path.join(shots, 'export-page')]);
        } catch (error) {
          error.message += `\n--- app output (tail) ---\n${app.output.text.trim().slice(-3000)}`;
          throw error;
        } finally {
          remote.close();
          await app.close();
          await sleep(100);
        }
      },
    },
  };
}
