// One app's X11 windows, seen from outside the page: the native title, a
// real close request, and answers to native message boxes. Each session has
// its own HOME, which tells its windows apart from others on the display.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { waitFor } from './harness.mjs';
import { requestClose as sendCloseRequest } from './nativeWindows.mjs';

function run(program, args) {
  const result = spawnSync(program, args, { encoding: 'utf8', env: { ...process.env, LANG: 'C.UTF-8' } });
  if (result.error) throw new Error(`${program}: ${result.error.message}`);
  return result;
}

/** xprop prints bytes it cannot show as octal escapes; turn them back into text. */
function decodeXpropString(quoted) {
  const bytes = [];
  for (let i = 0; i < quoted.length; i += 1) {
    const ch = quoted[i];
    if (ch === '\\' && /^[0-7]{3}$/.test(quoted.slice(i + 1, i + 4))) {
      bytes.push(parseInt(quoted.slice(i + 1, i + 4), 8));
      i += 3;
    } else if (ch === '\\' && i + 1 < quoted.length) {
      bytes.push(...Buffer.from(quoted[i + 1]));
      i += 1;
    } else {
      bytes.push(...Buffer.from(ch));
    }
  }
  return Buffer.from(bytes).toString('utf8');
}

function windowProperties(id) {
  const out = run('xprop', ['-id', String(id), '-notype', '_NET_WM_NAME', '_NET_WM_PID', 'WM_TRANSIENT_FOR']).stdout;
  const name = /^_NET_WM_NAME = "(.*)"$/m.exec(out);
  const pid = /^_NET_WM_PID = (\d+)$/m.exec(out);
  const transient = /^WM_TRANSIENT_FOR: window id # (0x[0-9a-f]+)$/m.exec(out);
  return {
    id,
    title: name ? decodeXpropString(name[1]) : null,
    pid: pid ? Number(pid[1]) : null,
    transientFor: transient ? Number.parseInt(transient[1], 16) : null,
  };
}

function homeOf(pid) {
  try {
    const environ = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
    return environ.find((entry) => entry.startsWith('HOME='))?.slice(5) ?? null;
  } catch {
    return null;
  }
}

/** Visible top-level windows of the app started with `home` (see harness isolatedHome). */
export function appWindows(home) {
  const search = run('xdotool', ['search', '--onlyvisible', '--name', '.']);
  const ids = search.stdout.split('\n').filter(Boolean).map(Number);
  return ids.map(windowProperties).filter((w) => w.pid !== null && homeOf(w.pid) === home.env.HOME);
}

/** The main window: no dialog's child, and the first the app made (lowest id). */
export function mainWindow(home) {
  const tops = appWindows(home).filter((w) => w.transientFor === null);
  return tops.sort((a, b) => a.id - b.id)[0] ?? null;
}

export async function waitForMainWindow(home) {
  return waitFor(() => mainWindow(home), { what: 'the main window on the display' });
}

/** The title the window system shows for the main window. */
export function nativeTitle(home) {
  return mainWindow(home)?.title ?? null;
}

export async function waitForNativeTitle(home, expected, timeoutMs = 20000) {
  let seen = null;
  try {
    await waitFor(
      () => {
        seen = nativeTitle(home);
        return typeof expected === 'function' ? expected(seen) : seen === expected;
      },
      { timeoutMs, what: 'the native title' },
    );
  } catch {
    throw new Error(`native title: expected ${expected}, last seen ${JSON.stringify(seen)}`);
  }
  return seen;
}

/** What a window manager sends when the user clicks the close button. */
export function requestClose(window) {
  sendCloseRequest(String(window.id));
}

export function processAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // A zombie has ended; only its parent has not collected it yet.
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

export async function waitForExit(pid, timeoutMs = 20000) {
  await waitFor(() => !processAlive(pid), { timeoutMs, what: `process ${pid} to end` });
}

/** A window of the app with this title other than the main window (a picker, say), once it shows. */
export async function waitForAppWindow(home, title, timeoutMs = 20000) {
  return waitFor(() => appWindows(home).find((w) => w.title === title) ?? null, {
    timeoutMs,
    what: `a window titled ${title}`,
  });
}
