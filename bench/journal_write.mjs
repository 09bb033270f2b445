#!/usr/bin/env node
// The journal of unsaved edits for a 1 MiB document, per pause in typing:
// what the page pays to hand the text over (serialising the request, as its
// transport does) and what one write_journal costs through the real
// quirevale-bridge (JSON parse in the host, the safe write with its syncs,
// the reply). For comparison: write_file of the same text, the fingerprint
// taken once per save, and list_journals / read_journal at the next start.
//
//   node bench/journal_write.mjs [path/to/quirevale-bridge] [pauses]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { Bridge, documentOfSize } from './bridge-client.mjs';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const bridgePath = process.argv[2] ?? join(root, 'build', 'quirevale-bridge');
const pauses = Number(process.argv[3] ?? 21);
const ID = '0123456789abcdef0123456789abcdef';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function timed(runs, step) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await step(i);
    times.push(performance.now() - start);
  }
  return { median: median(times), min: Math.min(...times), max: Math.max(...times) };
}

const home = mkdtempSync(join(tmpdir(), 'qv-journal-bench-'));
const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config'), XDG_CACHE_HOME: join(home, 'cache') };
const bridge = new Bridge(bridgePath, env);
const base = documentOfSize(1024 * 1024);
const file = join(home, 'doc.md');
const rows = [];
const row = (name, t, note = '') =>
  rows.push(`| ${name} | ${t.median.toFixed(1)} | ${t.min.toFixed(1)}–${t.max.toFixed(1)} | ${note} |`);
try {
  await bridge.call('write_file', { path: file, content: base });
  const baseHash = Buffer.from(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(base))).toString('hex');
  // Each pause the text is one character longer, as after typing.
  const text = (i) => `${base}${'x'.repeat(i + 1)}`;
  row('page: serialise the write_journal request', await timed(pauses, async (i) => {
    JSON.stringify({ cmd: 'write_journal', args: { id: ID, path: file, baseHash, text: text(i) } });
  }), 'on the page\'s thread, once per pause');
  row('page: SHA-256 of the file text', await timed(pauses, async () => {
    await crypto.subtle.digest('SHA-256', new TextEncoder().encode(base));
  }), 'once per open or save, not per pause');
  row('write_journal through the bridge', await timed(pauses, (i) => bridge.call('write_journal', { id: ID, path: file, baseHash, text: text(i) })), 'the cost of one pause');
  row('write_file of the same text', await timed(pauses, (i) => bridge.call('write_file', { path: join(home, 'copy.md'), content: text(i) })), 'for comparison');
  row('list_journals (one 1 MiB journal, file hashed)', await timed(pauses, () => bridge.call('list_journals', {})), 'at start-up');
  row('read_journal 1 MiB', await timed(pauses, () => bridge.call('read_journal', { id: ID })), 'on restore');
  row('remove_journal', await timed(1, () => bridge.call('remove_journal', { id: ID })), 'on save');
} finally {
  await bridge.close();
  rmSync(home, { recursive: true, force: true });
}
console.log(`1 MiB document (${Buffer.byteLength(base)} bytes), ${pauses} pauses, load ${(await import('node:os')).loadavg()[0].toFixed(1)}`);
console.log('| step | median ms | range ms | when |');
console.log('|---|---|---|---|');
for (const line of rows) console.log(line);
