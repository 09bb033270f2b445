// A window started on one Markdown file of a test's own.
import path from 'node:path';
import { writeFileSync } from 'node:fs';
import { waitForMainWindow } from './appWindow.mjs';
import { QUIET_SETTINGS, writeSettings } from './editorPage.mjs';
import { isolatedHome, startApp } from './harness.mjs';

/**
 * Writes `text` to `fileName` in `home` (a fresh one unless given), starts the
 * window on it with `settings` (and `niceness` and `cpu`, see `startApp`) and runs
 * `body`; always ends the window, and keeps HOME for another start with
 * `keepHome`.
 */
export async function withDocument({ text, home = isolatedHome(), settings = QUIET_SETTINGS, fileName, keepHome = false, niceness = 0, cpu = null }, body) {
  const file = path.join(home.work, fileName);
  writeFileSync(file, text);
  writeSettings(home, settings);
  const app = await startApp({ home, appArgs: [file], niceness, cpu });
  try {
    await waitForMainWindow(home);
    await body({ driver: app.driver, home, file });
  } catch (error) {
    error.message += `\n--- app output (tail) ---\n${app.output.text.trim().slice(-3000)}`;
    throw error;
  } finally {
    await app.close({ keepHome });
  }
}
