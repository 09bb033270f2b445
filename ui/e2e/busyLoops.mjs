// Other programs using the processor: shell loops that never wait, for as
// long as a test runs.
import { spawn } from 'node:child_process';

/**
 * The processor the loops and a window started with `startApp({ cpu })`
 * share: on one core the window cannot escape the loops to an idle one.
 */
export const BUSY_CPU = 0;

/** Runs `body` while `count` busy loops run on `BUSY_CPU`; always ends them. */
export async function withBusyLoops(count, body) {
  const loop = () => spawn('taskset', ['-c', String(BUSY_CPU), 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' });
  const loops = Array.from({ length: count }, loop);
  try {
    return await body();
  } finally {
    for (const loop of loops) loop.kill('SIGKILL');
  }
}
