// Drives the real quirevale window through Debian's WebKitWebDriver. Each
// session gets its own driver process, its own port and its own HOME and
// XDG folders, so nothing touches the user's files.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const appBinary = process.env.QUIREVALE_BINARY ?? path.join(repoRoot, 'build', 'quirevale');
export const appPageUrl = 'quirevale://app/index.html';

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended early (exit ${child.exitCode})`);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        resolve(true);
      });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('WebKitWebDriver did not start listening');
}

/** Fresh HOME and XDG folders under one temporary root. */
export function isolatedHome() {
  const root = mkdtempSync(path.join(os.tmpdir(), 'qv-e2e-'));
  const env = {
    HOME: path.join(root, 'home'),
    XDG_CONFIG_HOME: path.join(root, 'home', '.config'),
    XDG_CACHE_HOME: path.join(root, 'home', '.cache'),
    XDG_DATA_HOME: path.join(root, 'home', '.local', 'share'),
    XDG_STATE_HOME: path.join(root, 'home', '.local', 'state'),
    XDG_RUNTIME_DIR: path.join(root, 'run'),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  const work = path.join(root, "work");
  mkdirSync(work);
  return { root, env, work };
}

/**
 * Starts WebKitWebDriver and a session on the app. `appArgs` follow
 * --automation on the app's command line (left out with automation: false);
 * the app runs in the working directory `cwd` (the driver's, which the app
 * inherits) when one is given; `niceness` lowers the priority of the driver
 * and the window, `cpu` keeps them on that one processor. Answers { driver, home, output,
 * close }; `output` collects the app's and the driver's standard error; `close({ keepHome: true })` ends
 * the session but keeps HOME for another start.
 */
const liveDrivers = new Set();

/** Ends every driver process group still running (and the windows they started). */
export function killLiveDrivers() {
  for (const pid of liveDrivers) {
    try {
      process.kill(-pid, 'SIGTERM');
    } catch {
      // already ended
    }
  }
  liveDrivers.clear();
}

export async function startApp({ appArgs = [], home = isolatedHome(), extraEnv = {}, automation = true, cwd, niceness = 0, cpu = null } = {}) {
  const port = await freePort();
  const output = { text: '' };
  // The window (the driver's child) yields to other programs, as on a busy machine.
  const command = [
    ...(cpu === null ? [] : ['taskset', '-c', String(cpu)]),
    ...(niceness > 0 ? ['nice', '-n', String(niceness)] : []),
    'WebKitWebDriver',
  ];
  const child = spawn(command[0], [...command.slice(1), `--port=${port}`], {
    cwd,
    env: { ...process.env, ...home.env, ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  liveDrivers.add(child.pid);
  child.stdout.on('data', (d) => (output.text += d));
  child.stderr.on('data', (d) => (output.text += d));
  let driver;
  // `keepHome` leaves the folders for a next start on the same HOME.
  const close = async ({ keepHome = false } = {}) => {
    try {
      await driver?.quit();
    } catch {
      // the session may already be gone with the window
    }
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // already ended
    }
    liveDrivers.delete(child.pid);
    if (!keepHome) rmSync(home.root, { recursive: true, force: true });
  };
  try {
    await waitForPort(port, child, 20000);
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'quirevale',
        'webkitgtk:browserOptions': { binary: appBinary, args: automation ? ['--automation', ...appArgs] : appArgs },
      })
      .build();
    await driver.manage().setTimeouts({ script: 30000, pageLoad: 30000 });
  } catch (error) {
    await close();
    throw new Error(`${error.message}\n${output.text}`);
  }
  return { driver, home, output, close };
}

/** Calls a host command through the page's own invoke; answers {ok, value|error}. */
export async function invokeFromPage(driver, command, args = {}) {
  return driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     window.__quirevaleAutomation.invoke(command, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: String(error) }));`,
    command,
    args,
  );
}

export async function waitFor(check, { timeoutMs = 20000, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
