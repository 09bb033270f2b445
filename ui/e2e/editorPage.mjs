// What the user sees and does in the page: the editor's text, the status
// bar's items, typing at the end of a paragraph, window shortcuts.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { waitFor } from './harness.mjs';

const APP_ID = 'top.brightfield.quirevale';
export const PROSE = '[data-testid="editor-host"] .qv-prose';
/** The product's name, as every window title ends. */
export const PRODUCT = 'Quirevale / 砚舟';
/** Settings under which nothing saves by itself while a test or benchmark types. */
export const QUIET_SETTINGS = { autosave: { enabled: false, intervalMs: 30000 } };

/** The settings record the app has stored; null while it has not written one (or is replacing it). */
export function storedSettings(home) {
  try {
    return JSON.parse(readFileSync(path.join(home.env.XDG_CONFIG_HOME, APP_ID, 'settings.json'), 'utf8'));
  } catch {
    return null;
  }
}

/** Writes settings.json where the app looks for it, before the app starts. */
export function writeSettings(home, record) {
  const dir = path.join(home.env.XDG_CONFIG_HOME, APP_ID);
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, 'settings.json'), `${JSON.stringify(record, null, 2)}\n`);
}

/**
 * The editor's text. textContent, not innerText: innerText depends on layout
 * and styles (hidden parts, line breaks), textContent is the text itself.
 */
export async function editorText(driver) {
  return driver.executeScript('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', PROSE);
}

export async function waitForEditorText(driver, check, what = 'the editor text', timeoutMs = 30000) {
  const test = typeof check === 'function' ? check : (text) => text.includes(check);
  let last = null;
  try {
    const seen = await waitFor(
      async () => {
        last = await editorText(driver);
        return last !== null && test(last) ? { text: last } : null;
      },
      { timeoutMs, what },
    );
    return seen.text;
  } catch {
    throw new Error(`${what}: not seen; the editor shows ${JSON.stringify(last?.slice(0, 400))}`);
  }
}

/** textContent of the element with this data-testid, or null when it is not shown. */
export async function testIdText(driver, testid) {
  return driver.executeScript(
    'const e = document.querySelector(`[data-testid="${arguments[0]}"]`); return e ? e.textContent.trim() : null;',
    testid,
  );
}

export async function waitForTestId(driver, testid, check = (text) => text !== null, timeoutMs = 20000) {
  let last = null;
  try {
    const seen = await waitFor(
      async () => {
        last = await testIdText(driver, testid);
        return check(last) ? { text: last } : null;
      },
      { timeoutMs, what: testid },
    );
    return seen.text;
  } catch {
    throw new Error(`${testid}: condition not met; last text ${JSON.stringify(last)}`);
  }
}

export async function clickTestId(driver, testid) {
  await driver.findElement(By.css(`[data-testid="${testid}"]`)).click();
}

function xpathLiteral(text) {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

/** Clicks into the editor's paragraph that contains `marker`, moves to its end and types `keys`. */
export async function typeAtEndOfParagraph(driver, marker, keys) {
  // The text may be known before its block is drawn (a busy machine draws later).
  const paragraph = await driver.wait(
    until.elementLocated(By.xpath(`//*[contains(@class, 'qv-prose')]//p[contains(., ${xpathLiteral(marker)})]`)),
    30000,
    `a drawn paragraph holding "${marker}"`,
  );
  await paragraph.click();
  await driver.actions().sendKeys(Key.END).perform();
  await driver.actions().sendKeys(keys).perform();
}

/** Ctrl plus one key, as the user presses it in the focused page. */
export async function pressCtrl(driver, key) {
  await driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}

export async function documentTitle(driver) {
  return driver.executeScript('return document.title');
}
