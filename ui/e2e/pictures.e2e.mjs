// Pictures in the real window: local pictures shown through the window's
// picture scheme and unreadable ones shown as broken without touching the
// text; the toolbar's picker, a pasted clipboard picture and the width
// handle; the full-window viewer.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { By, Key, Origin } from 'selenium-webdriver';
import { withDocument } from './documentWindow.mjs';
import { pressCtrl, PROSE, QUIET_SETTINGS, waitForEditorText, waitForTestId, writeSettings } from './editorPage.mjs';
import { isolatedHome, sleep, startApp, waitFor } from './harness.mjs';
import { answerFileChooser, waitForWindow } from './nativeWindows.mjs';
import { offerClipboardPng, writePng } from './pngFiles.mjs';

const LAST = 'After the pictures.';

/** Every picture block as shown: its stored source, whether it loaded, its face. */
function blocks(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('${PROSE} [data-testid="image-block"]')].map((block) => {
      const img = block.querySelector('[data-testid="image-block-img"]');
      const frame = block.querySelector('.qv-image-block__frame');
      return {
        loaded: img ? img.complete && img.naturalWidth > 0 : false,
        naturalWidth: img ? img.naturalWidth : 0,
        shownWidth: img ? img.getBoundingClientRect().width : 0,
        columnWidth: block.getBoundingClientRect().width,
        frameWidth: frame ? frame.style.width : null,
        error: block.querySelector('[data-testid="image-block-error"]')?.textContent.trim() ?? null,
        alt: img ? img.alt : null,
      };
    });`);
}

async function waitForBlocks(driver, check, what) {
  let last = null;
  try {
    return await waitFor(async () => ((last = await blocks(driver)), check(last) ? last : null), { timeoutMs: 20000, what });
  } catch {
    throw new Error(`${what}: the blocks show ${JSON.stringify(last)}`);
  }
}

function withPictures({ text, home, fileName = 'pictures.md' }, body) {
  return withDocument({ text, home, fileName }, async (opened) => {
    await waitForEditorText(opened.driver, LAST, 'the document in the editor');
    await body(opened);
  });
}

/** The saved name of a picture: its stem's slug and the first 8 hex digits of its bytes' SHA-256. */
const assetName = (stem, bytes) => `${stem}-${createHash('sha256').update(bytes).digest('hex').slice(0, 8)}.png`;

async function saveAndRead(driver, file) {
  const before = readFileSync(file, 'utf8');
  // An earlier notice would answer for this save.
  await driver.executeScript('document.querySelector(\'[data-testid="notice-close"]\')?.click()');
  await pressCtrl(driver, 's');
  await waitForTestId(driver, 'notice', (text) => text?.includes('已保存'));
  return { before, after: readFileSync(file, 'utf8') };
}

/** Serves `bytes` as a PNG on the loopback; answers its address and the server. */
async function servePng(bytes) {
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': bytes.length });
    response.end(bytes);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/web.png`, server };
}

export function pictureCases() {
  return {
    name: 'pictures',
    async before() {},
    async after() {},
    cases: {
      async 'relative, absolute and web pictures are shown; missing, FIFO and folder ones are broken and the text stays'() {
        const home = isolatedHome();
        writePng(path.join(home.work, 'pics', 'rel.png'), 40, 30);
        const absolute = writePng(path.join(home.root, 'elsewhere', 'abs one.png'), 50, 20, 'steelblue');
        writePng(path.join(home.work, 'pics', 'wide.png'), 3000, 200, 'seagreen');
        spawnSync('mkfifo', [path.join(home.work, 'pics', 'pipe.png')]);
        const web = await servePng(readFileSync(writePng(path.join(home.root, 'web.png'), 70, 10, 'navy')));
        const text = [
          '# Pictures',
          '![Relative](pics/rel.png)',
          `![Web](${web.url})`,
          `![Absolute](<${absolute}>)`,
          '![Missing](pics/none.png)',
          '![Pipe](pics/pipe.png)',
          '![Folder](pics)',
          '![Wide](pics/wide.png "wide one")',
          LAST,
        ].join('\n\n') + '\n';
        await withPictures({ text, home }, async ({ driver, file }) => {
          const shown = await waitForBlocks(
            driver,
            (list) => list.length === 7 && list.filter((b) => b.loaded).length === 4 && list.filter((b) => b.error).length === 3,
            'four pictures shown and three broken',
          );
          assert.deepEqual(
            shown.map((b) => b.error),
            [null, null, null, '图片加载失败：pics/none.png', '图片加载失败：pics/pipe.png', '图片加载失败：pics', null],
          );
          assert.deepEqual(
            shown.map((b) => b.naturalWidth),
            [40, 70, 50, 0, 0, 0, 3000],
          );
          const wide = shown[6];
          assert.ok(wide.shownWidth <= wide.columnWidth + 0.5, `a wide picture is scaled: ${JSON.stringify(wide)}`);
          // The page still answers, and nothing of the text changed.
          await waitForEditorText(driver, LAST, 'the editor after the broken pictures');
          const { before, after } = await saveAndRead(driver, file);
          assert.equal(after, before);
          assert.equal(after, text);
        }).finally(() => web.server.close());
      },

      async 'the width handle sets a whole percentage that the saved file leaves out, every other byte kept'() {
        const home = isolatedHome();
        writePng(path.join(home.work, 'pics', 'rel.png'), 400, 100);
        const text = ['Setext title', '============', '* star item\n* another', '![Pic](pics/rel.png)', '__bold__ words', LAST].join('\n\n') + '\n';
        await withPictures({ text, home }, async ({ driver, file }) => {
          await waitForBlocks(driver, (list) => list[0]?.loaded, 'the picture shown');
          const img = await driver.findElement(By.css('[data-testid="image-block-img"]'));
          await driver.actions().move({ origin: img }).perform();
          const handle = await driver.findElement(By.css('[data-testid="image-block-handle"]'));
          const [{ columnWidth }] = await blocks(driver);
          const target = Math.round(columnWidth * 0.3);
          const imgRect = await img.getRect();
          await driver
            .actions()
            .move({ origin: handle })
            .press()
            .move({ origin: Origin.POINTER, x: Math.round(target - imgRect.width), y: 0, duration: 200 })
            .release()
            .perform();
          const [after] = await waitForBlocks(driver, (list) => list[0]?.frameWidth?.endsWith('%'), 'a stored width');
          const percent = Number.parseInt(after.frameWidth, 10);
          assert.ok(Math.abs(percent - 30) <= 2, `dragged to about 30 %: ${after.frameWidth}`);
          const saved = await saveAndRead(driver, file);
          assert.equal(saved.after, text, 'the width lives in the window only');

          // A double click on the handle restores the natural size.
          await driver.actions().move({ origin: img }).perform();
          await driver.actions().doubleClick(await driver.findElement(By.css('[data-testid="image-block-handle"]'))).perform();
          await waitForBlocks(driver, (list) => list[0]?.frameWidth === '', 'the natural size again');

          // Editing the alternative text changes that line alone.
          await driver.actions().doubleClick(await driver.findElement(By.css('[data-testid="image-block-img"]'))).perform();
          const input = await driver.findElement(By.css('[data-testid="image-alt-input"]'));
          await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys('New alt', Key.ENTER).perform();
          await waitForBlocks(driver, (list) => list[0]?.alt === 'New alt', 'the new alternative text');
          assert.equal(await input.isDisplayed().catch(() => false), false);
          await sleep(400); // the editor's push
          const edited = await saveAndRead(driver, file);
          assert.equal(edited.after, text.replace('![Pic](pics/rel.png)', '![New alt](pics/rel.png)'));
        });
      },

      async 'a click opens the viewer; the wheel zooms and Escape closes it'() {
        const home = isolatedHome();
        writePng(path.join(home.work, 'pics', 'rel.png'), 200, 100);
        const text = ['![Logo](pics/rel.png)', LAST].join('\n\n') + '\n';
        await withPictures({ text, home }, async ({ driver }) => {
          await waitForBlocks(driver, (list) => list[0]?.loaded, 'the picture shown');
          await driver.findElement(By.css('[data-testid="image-block-img"]')).click();
          const meta = await waitForTestId(driver, 'lightbox-meta', (value) => value?.includes('200 × 100'));
          assert.equal(meta, 'rel.png · 200 × 100 · Logo');
          const fitted = await waitForTestId(driver, 'lightbox-zoom', (value) => value?.endsWith('%'));
          const stage = await driver.findElement(By.css('[data-testid="lightbox-stage"]'));
          await driver.actions().scroll(0, 0, 0, -400, stage).perform();
          const zoomed = await waitForTestId(driver, 'lightbox-zoom', (value) => value !== fitted);
          assert.ok(Number.parseInt(zoomed, 10) > Number.parseInt(fitted, 10), `${fitted} → ${zoomed}`);
          await driver.actions().sendKeys(Key.ESCAPE).perform();
          await waitFor(async () => (await driver.findElements(By.css('[data-testid="image-lightbox"]'))).length === 0, {
            what: 'the viewer closed',
          });
        });
      },

      async 'the toolbar picker copies the picture into the asset folder and inserts its reference'() {
        const home = isolatedHome();
        const source = writePng(path.join(home.root, 'desk', 'My Photo (1).png'), 64, 48, 'gold');
        const text = ['# Notes', LAST].join('\n\n') + '\n';
        await withPictures({ text, home }, async ({ driver, file }) => {
          await driver.findElement(By.xpath(`//*[contains(@class,"qv-prose")]//p[text()="${LAST}"]`)).click();
          await driver.actions().sendKeys(Key.END).perform();
          await driver.findElement(By.css('[data-testid="toolbar"] [title="插入图片（复制到资源目录）"]')).click();
          await answerFileChooser(await waitForWindow('插入图片'), source);
          const name = assetName('My-Photo-1', readFileSync(source));
          await waitForTestId(driver, 'notice', (value) => value === `已插入图片 ${name}`);
          await waitForBlocks(driver, (list) => list.length === 1 && list[0].loaded, 'the inserted picture shown');
          assert.deepEqual(readdirSync(path.join(home.work, 'assets')), [name]);
          assert.deepEqual(readFileSync(path.join(home.work, 'assets', name)), readFileSync(source));
          await sleep(400);
          const { after } = await saveAndRead(driver, file);
          assert.ok(after.startsWith(`${text}\n![${name}](assets/${name})\n`), after);
        });
      },

      async 'a picture pasted from the clipboard becomes an asset file and a reference'() {
        const home = isolatedHome();
        const picture = writePng(path.join(home.root, 'clip.png'), 33, 21, 'orchid');
        const text = ['Paste below.', LAST].join('\n\n') + '\n';
        await withPictures({ text, home }, async ({ driver, file }) => {
          const stopOffering = offerClipboardPng(picture);
          try {
            await sleep(300);
            await driver.findElement(By.xpath(`//*[contains(@class,"qv-prose")]//p[text()="Paste below."]`)).click();
            await driver.actions().keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
            const [shown] = await waitForBlocks(driver, (list) => list.length === 1 && list[0].loaded, 'the pasted picture shown');
            assert.equal(shown.naturalWidth, 33);
          } finally {
            stopOffering();
          }
          const assets = readdirSync(path.join(home.work, 'assets'));
          assert.equal(assets.length, 1);
          assert.match(assets[0], /^image-[0-9a-f]{8}\.png$/);
          await sleep(400);
          const { after } = await saveAndRead(driver, file);
          assert.ok(after.includes(`](assets/${assets[0]})`), after);
          assert.ok(existsSync(path.join(home.work, 'assets', assets[0])));
        });
      },

      async 'an untitled document asks to be saved before a picture can be added'() {
        const home = isolatedHome();
        const picture = writePng(path.join(home.root, 'clip.png'), 12, 12);
        writeSettings(home, QUIET_SETTINGS);
        const app = await startApp({ home });
        const stopOffering = offerClipboardPng(picture);
        try {
          const { driver } = app;
          const prose = await waitFor(async () => (await driver.findElements(By.css(PROSE)))[0], { what: 'the editor' });
          await prose.click();
          await driver.actions().keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
          await waitForTestId(driver, 'notice', (text) => text === '当前文档还没有保存位置，图片无法写入资源目录，请先保存文档');
          await driver.findElement(By.css('[data-testid="toolbar"] [title="插入图片（复制到资源目录）"]')).click();
          await waitForTestId(driver, 'notice', (text) => text === '请先保存文档或打开文件夹，图片需要复制到文档旁的资源目录');
          assert.deepEqual(await blocks(driver), []);
          assert.equal(existsSync(path.join(home.work, 'assets')), false);
        } finally {
          stopOffering();
          await app.close();
        }
      },
    },
  };
}
