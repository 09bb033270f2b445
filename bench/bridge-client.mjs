// A quirevale-bridge child driven over JSON lines, and Markdown of a given
// size, for the benchmarks that call the host as the page does.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export class Bridge {
  #child;
  #pending = new Map();
  #nextId = 1;

  constructor(path, env) {
    this.#child = spawn(path, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = createInterface({ input: this.#child.stdout, crlfDelay: Infinity });
    lines.on('line', (line) => {
      const message = JSON.parse(line);
      if (message.id === undefined) return;
      const resolveReply = this.#pending.get(message.id);
      this.#pending.delete(message.id);
      resolveReply?.(message);
    });
  }

  call(cmd, args) {
    const id = this.#nextId++;
    return new Promise((resolveReply, reject) => {
      this.#pending.set(id, (reply) => (reply.ok ? resolveReply(reply.value) : reject(new Error(reply.error))));
      this.#child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
    });
  }

  close() {
    this.#child.stdin.end();
    return new Promise((done) => this.#child.on('exit', done));
  }
}

// Markdown with Chinese text, so the host handles multi-byte UTF-8 as users' documents have it.
export function documentOfSize(bytes) {
  const paragraph = '## 第 N 节\n\nQuirevale 把每个块的原文保留下来：未改动的块原样写回。Lorem ipsum dolor sit amet, **bold** and `code`.\n\n';
  const text = paragraph.repeat(Math.ceil(bytes / Buffer.byteLength(paragraph)));
  let trimmed = Buffer.from(text).subarray(0, bytes).toString('utf8');
  // A cut through a multi-byte character becomes U+FFFD; drop it.
  trimmed = trimmed.replace(/\uFFFD+$/, '');
  return trimmed;
}
