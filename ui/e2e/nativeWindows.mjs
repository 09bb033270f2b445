// Native windows of the app under Xvfb: find them by title, read their
// titles back, type into the toolkit's own dialogs and ask a window to
// close as a window manager would. Uses xdotool and the X11 client library.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { sleep, waitFor } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function xdotool(...args) {
  const run = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 20000 });
  if (run.error) throw run.error;
  return { status: run.status, out: run.stdout.trim(), err: run.stderr.trim() };
}

const regexEscape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Ids of the mapped windows whose title is exactly `title`. */
export function windowsNamed(title) {
  const run = xdotool('search', '--onlyvisible', '--name', `^${regexEscape(title)}$`);
  return run.status === 0 && run.out ? run.out.split('\n') : [];
}

/** Ids of the mapped windows of the process that owns window `id`. */
export function visibleWindowsOfOwner(id) {
  const pid = xdotool('getwindowpid', id).out;
  const run = xdotool('search', '--onlyvisible', '--pid', pid);
  return run.status === 0 && run.out ? run.out.split('\n') : [];
}

/** The title of window `id` as the X server holds it (WM_NAME / _NET_WM_NAME). */
export function windowTitle(id) {
  return xdotool('getwindowname', id).out;
}

/** Waits for exactly one window titled `title`; answers its id. */
export async function waitForWindow(title, timeoutMs = 20000) {
  return waitFor(
    () => {
      const ids = windowsNamed(title);
      return ids.length === 1 ? ids[0] : null;
    },
    { timeoutMs, what: `a window titled ${title}` },
  );
}

export async function waitForNoWindow(title, timeoutMs = 20000) {
  return waitFor(() => windowsNamed(title).length === 0, { timeoutMs, what: `no window titled ${title}` });
}

/** Gives window `id` the keyboard and presses each key (xdotool names: Return, Escape, ctrl+l). */
export async function pressKeys(id, ...keys) {
  xdotool('windowfocus', '--sync', id);
  await sleep(150);
  for (const key of keys) {
    xdotool('key', '--clearmodifiers', key);
    await sleep(150);
  }
}

/** Types `text` (ASCII) into window `id`. */
export async function typeText(id, text) {
  xdotool('windowfocus', '--sync', id);
  await sleep(150);
  xdotool('type', '--delay', '15', text);
  await sleep(150);
}

/** Answers a file chooser by typing a path into its location field. */
export async function answerFileChooser(id, filePath) {
  await pressKeys(id, 'ctrl+l');
  // The location field may already hold a proposed name: replace it.
  await pressKeys(id, 'ctrl+a');
  await typeText(id, filePath);
  await sleep(300); // the chooser's completion settles before Return
  await pressKeys(id, 'Return');
}

/** Presses the close button of window `id`, as a window manager would. */
export function requestClose(id) {
  const run = spawnSync('python3', [path.join(here, 'wm-delete-window.py'), id], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`close request failed: ${run.stderr || run.error}`);
}
