// The real host behind the page's transport: a quirevale-bridge process
// that answers the page's messages and pushes its events into the page, as
// the window shell does.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { HOST_HANDLER } from '../transport';

/** The bridge program the build left beside the page, or the one QUIREVALE_BRIDGE names. */
export function bridgeProgram(): string {
  const program = process.env.QUIREVALE_BRIDGE ?? resolve(import.meta.dirname, '../../../build/quirevale-bridge');
  if (!existsSync(program)) throw new Error(`${program} is missing: build the host first (scripts/setup.sh)`);
  return program;
}

interface PageWindow {
  webkit?: unknown;
  __quirevale?: { emit(name: string, payload: unknown): void };
}

export interface PageBridge {
  /** Ends the process and takes the handler away from the page. */
  stop(): Promise<void>;
}

/**
 * Starts the bridge with `environment` added to this process's and installs
 * it as the page's message handler on `window`.
 */
export function connectBridge(environment: Record<string, string>): PageBridge {
  const child: ChildProcessWithoutNullStreams = spawn(bridgeProgram(), [], {
    env: { ...process.env, ...environment },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  child.stderr.resume();
  const pending = new Map<number, (line: string) => void>();
  let nextId = 0;
  createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line) as { id?: number; event?: string; payload?: unknown };
    if (message.event !== undefined) {
      (window as PageWindow).__quirevale?.emit(message.event, message.payload);
      return;
    }
    pending.get(message.id!)?.(line);
    pending.delete(message.id!);
  });
  const page = window as PageWindow;
  page.webkit = {
    messageHandlers: {
      [HOST_HANDLER]: {
        postMessage(text: string): Promise<string> {
          nextId += 1;
          const id = nextId;
          return new Promise((answer) => {
            pending.set(id, answer);
            child.stdin.write(`${JSON.stringify({ id, ...JSON.parse(text) })}\n`);
          });
        },
      },
    },
  };
  return {
    async stop() {
      delete page.webkit;
      child.stdin.end();
      if (child.exitCode === null) await new Promise((done) => child.once('exit', done));
    },
  };
}
