// Other programs using the processor: shell loops that never wait, one per
// core, for as long as a test runs.
import { spawn } from 'node:child_process';

/** Runs `body` while `count` busy loops run; always ends them. */
export async function withBusyLoops(count, body) {
  const loops = Array.from({ length: count }, () => spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  try {
    return await body();
  } finally {
    for (const loop of loops) loop.kill('SIGKILL');
  }
}
