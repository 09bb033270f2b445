// Figures printed by bench/editor.sh. Everything the editor needs is reached
// through the page project's own files, so package imports resolve there.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { markdownToDocument } from '../ui/codec/read/markdownToDocument';
import { documentToMarkdown } from '../ui/codec/write/documentToMarkdown';
import { documentMarkdown } from '../ui/editor/markdownPieces';
import { createTestEditor, cursorAtEndOf, typeText } from '../ui/editor/testing/editorKit';

const RUNS = 3;
const EDITS_PER_RUN = 10;

/**
 * About `size` characters of Markdown nobody here wrote: the `.md` files
 * shipped inside the installed packages (the runner starts in ui/), each
 * distinct text once, in path order, repeated when they are too few.
 */
function corpusSample(size: number): string {
  const found: string[] = [];
  const walk = (folder: string) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory() && entry.name !== '.bin') walk(path);
      else if (entry.isFile() && /\.md$/i.test(entry.name)) found.push(path);
    }
  };
  walk(join(process.cwd(), 'node_modules'));
  const texts = [...new Set(found.sort().map((path) => readFileSync(path, 'utf8').replace(/\s+$/, '')))];
  const parts: string[] = [];
  for (let length = 0, index = 0; length < size; index = (index + 1) % texts.length) {
    parts.push(texts[index]);
    length += texts[index].length + 2;
  }
  return `${parts.join('\n\n')}\n`;
}
const size = Number(process.env.QV_BENCH_SIZE ?? 1_000_000);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const collectGarbage = (globalThis as { gc?: () => void }).gc ?? (() => {});

function time(action: () => void): number {
  collectGarbage();
  const start = performance.now();
  action();
  return performance.now() - start;
}

const ms = (value: number) => `${value.toFixed(1)} ms`;

test('editor push and load', () => {
  const markdown = corpusSample(size);
  const parseTimes: number[] = [];
  const loadTimes: number[] = [];
  const pushTimes: number[] = [];
  const wholeTimes: number[] = [];
  const firstWriteTimes: number[] = [];
  let blocks = 0;

  for (let run = 0; run < RUNS; run += 1) {
    let parsed!: ReturnType<typeof markdownToDocument>;
    parseTimes.push(time(() => (parsed = markdownToDocument(markdown))));
    let editor!: ReturnType<typeof createTestEditor>;
    loadTimes.push(time(() => (editor = createTestEditor(parsed.doc))));
    blocks = editor.state.doc.childCount;

    // The first push after a load writes every block once (nothing cached yet).
    let first = '';
    firstWriteTimes.push(time(() => (first = documentMarkdown(editor.state.doc))));
    if (first !== documentToMarkdown(editor.getJSON())) throw new Error('the cached write differs from the whole-document write');

    // One character typed in a block near the middle, then one push.
    const middle = editor.state.doc.child(Math.floor(blocks / 2));
    const target = middle.isTextblock ? middle.textContent : null;
    if (target) cursorAtEndOf(editor, target);
    else editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    for (let edit = 0; edit < EDITS_PER_RUN; edit += 1) {
      typeText(editor, 'x');
      let pushed = '';
      pushTimes.push(time(() => (pushed = documentMarkdown(editor.state.doc))));
      let whole = '';
      wholeTimes.push(time(() => (whole = documentToMarkdown(editor.getJSON()))));
      if (pushed !== whole) throw new Error('the push differs from the whole-document write');
    }
    editor.destroy();
  }

  const push = median(pushTimes);
  const whole = median(wholeTimes);
  const lines = [
    `document: ${(markdown.length / 1e6).toFixed(2)} M characters, ${blocks} top-level blocks; medians of ${RUNS} loads and ${RUNS * EDITS_PER_RUN} edits (jsdom, Node ${process.version})`,
    `parse (markdownToDocument):                     ${ms(median(parseTimes))}`,
    `load into the editor (new Editor with the doc):  ${ms(median(loadTimes))}`,
    `first write after load (every block written):    ${ms(median(firstWriteTimes))}`,
    `push after a one-character edit (cached pieces): ${ms(push)}`,
    `documentToMarkdown(getJSON()) of the same state: ${ms(whole)}`,
    `ratio: the push is ${(whole / push).toFixed(0)}x cheaper`,
  ];
  console.log(`\n${lines.join('\n')}\n`);
});
