#!/usr/bin/env node
// File command throughput through quirevale-bridge, as the page sees it:
// each figure includes JSON encoding, the pipe, the host's work and the reply.
//
//   node bench/file_throughput.mjs [path/to/quirevale-bridge]
//
// Prints read_file and write_file times for 1 MiB and 32 MiB documents
// (write_file syncs the file and its folder before answering) and the
// round trip of file_exists, a command that does almost nothing.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { Bridge, documentOfSize } from './bridge-client.mjs';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const bridgePath = process.argv[2] ?? join(root, 'build', 'quirevale-bridge');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

async function timedRuns(runs, action) {
  const times = [];
  for (let run = 0; run < runs; run++) {
    const start = process.hrtime.bigint();
    await action();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return times;
}

async function main() {
  const dir = mkdtempSync(join(tmpdir(), 'qv-bench-files-'));
  const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: join(dir, 'config'), XDG_CACHE_HOME: join(dir, 'cache'), XDG_DATA_HOME: join(dir, 'data') };
  const bridge = new Bridge(bridgePath, env);
  try {
    console.log(`bridge: ${bridgePath}`);
    console.log('| case | runs | median ms | MB/s |');
    console.log('|---|---|---|---|');
    for (const [label, bytes, runs] of [['1 MiB', 1 << 20, 21], ['32 MiB', 32 << 20, 5]]) {
      const text = documentOfSize(bytes);
      const size = Buffer.byteLength(text);
      const path = join(dir, `doc-${bytes}.md`);
      const writes = await timedRuns(runs, () => bridge.call('write_file', { path, content: text }));
      const reads = await timedRuns(runs, async () => {
        const answer = await bridge.call('read_file', { path });
        if (answer.length !== text.length) throw new Error('read_file answered different text');
      });
      for (const [command, times] of [['write_file', writes], ['read_file', reads]]) {
        const ms = median(times);
        console.log(`| ${command} ${label} | ${runs} | ${ms.toFixed(1)} | ${(size / 1e6 / (ms / 1e3)).toFixed(0)} |`);
      }
    }
    const probe = join(dir, 'doc-1048576.md');
    await timedRuns(200, () => bridge.call('file_exists', { path: probe }));
    const trips = await timedRuns(2000, () => bridge.call('file_exists', { path: probe }));
    console.log(`\nfile_exists round trip over 2000 calls: median ${(median(trips) * 1000).toFixed(0)} µs, p95 ${(percentile(trips, 95) * 1000).toFixed(0)} µs`);
  } finally {
    await bridge.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
