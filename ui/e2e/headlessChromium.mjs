// Debian's chromium, headless, driven over its DevTools protocol: opens a
// page, records every request the page makes and reads values from it.
// Evaluation from the protocol is not the page's own script, so it works on
// pages whose policy forbids scripts.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import WebSocket from 'ws';
import { sleep, waitFor } from './harness.mjs';

const CHROMIUM = process.env.QUIREVALE_TEST_CHROMIUM ?? 'chromium';
// The sandbox cannot start for root, as test machines run.
const ROOT_FLAGS = process.getuid?.() === 0 ? ['--no-sandbox'] : [];

/**
 * Opens `url` in a fresh headless chromium and waits for its load event (and
 * `settleMs` more). Answers `requests` (every URL the page asked for, itself
 * included), `evaluate(expression)` and `close()`.
 */
export async function openInChromium(url, { settleMs = 1000 } = {}) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'qv-chromium-'));
  const browser = spawn(
    CHROMIUM,
    [...ROOT_FLAGS, '--headless=new', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank'],
    { stdio: 'ignore' },
  );
  const close = async () => {
    browser.kill();
    await sleep(300);
    rmSync(profile, { recursive: true, force: true });
  };
  try {
    const port = await waitFor(
      () => {
        try {
          return readFileSync(path.join(profile, 'DevToolsActivePort'), 'utf8').split('\n')[0] || null;
        } catch {
          return null;
        }
      },
      { timeoutMs: 30000, what: 'chromium DevTools port' },
    );
    const targets = await waitFor(
      async () => {
        const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        return list.find((target) => target.type === 'page') ?? null;
      },
      { timeoutMs: 20000, what: 'a chromium page target' },
    );
    const socket = new WebSocket(targets.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
      socket.once('open', resolve);
      socket.once('error', reject);
    });
    let next = 0;
    const pending = new Map();
    const requests = [];
    let loaded = false;
    socket.on('message', (data) => {
      const message = JSON.parse(String(data));
      if (message.id !== undefined) {
        const waiter = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) waiter?.reject(new Error(JSON.stringify(message.error)));
        else waiter?.resolve(message.result);
      } else if (message.method === 'Network.requestWillBeSent') requests.push(message.params.request.url);
      else if (message.method === 'Page.loadEventFired') loaded = true;
    });
    const send = (method, params = {}) =>
      new Promise((resolve, reject) => {
        next += 1;
        pending.set(next, { resolve, reject });
        socket.send(JSON.stringify({ id: next, method, params }));
      });
    await send('Network.enable');
    await send('Page.enable');
    await send('Page.navigate', { url });
    await waitFor(() => loaded, { timeoutMs: 30000, what: `${url} loaded in chromium` });
    await sleep(settleMs);
    return {
      requests,
      async evaluate(expression) {
        const answer = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        if (answer.exceptionDetails) throw new Error(`evaluation failed: ${JSON.stringify(answer.exceptionDetails)}`);
        return answer.result.value;
      },
      async close() {
        socket.close();
        await close();
      },
    };
  } catch (error) {
    await close();
    throw error;
  }
}
