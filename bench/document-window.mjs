// The window on a large document, read whole, for the benchmarks that
// measure work on such a document. Import it after QUIREVALE_BINARY is set:
// the harness reads it when loaded.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { startApp, waitFor } = await import(path.join(root, 'ui/e2e/harness.mjs'));
const { waitForMainWindow } = await import(path.join(root, 'ui/e2e/appWindow.mjs'));
const { writeSettings, PROSE, QUIET_SETTINGS } = await import(path.join(root, 'ui/e2e/editorPage.mjs'));

/** Starts the window on `file` in `home` with quiet settings; the app, once every part of the file is read. */
export async function openReadWhole(home, file) {
  writeSettings(home, QUIET_SETTINGS);
  const app = await startApp({ home, appArgs: [file] });
  try {
    await waitForMainWindow(home);
    const readWhole = () =>
      app.driver.executeScript('return !!document.querySelector(arguments[0]) && !document.querySelector(".qv-unread-source")', PROSE);
    await waitFor(readWhole, { timeoutMs: 120000, what: 'the whole document read' });
  } catch (error) {
    await app.close();
    throw error;
  }
  return app;
}
