// Figures printed by bench/reformat.sh.
import { test } from 'vitest';
import { markdownToDocument } from '../ui/codec/read/markdownToDocument';
import { reformatBlocks } from '../ui/codec/write/reformat';
import { corpusSample } from '../ui/codec/write/tests/corpus';

const RUNS = 3;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timed(action: () => unknown): number {
  const runs: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const start = performance.now();
    action();
    runs.push(performance.now() - start);
  }
  return median(runs);
}

test('reformatting', () => {
  for (const size of [100_000, 1_000_000]) {
    const text = corpusSample(size);
    const blocks = markdownToDocument(text).doc.content;
    const read = timed(() => markdownToDocument(text));
    let changed = 0;
    const reformat = timed(() => (changed = reformatBlocks(blocks).changed.length));
    console.log(
      `${(text.length / 1000).toFixed(0)} kB, ${blocks.length} blocks (${changed} change): read ${read.toFixed(0)} ms, reformat ${reformat.toFixed(0)} ms`,
    );
  }
});
