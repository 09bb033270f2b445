// Figures printed by bench/editor.sh. Everything the editor needs is reached
// through the page project's own files, so package imports resolve there.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Node as PMNode } from '../ui/node_modules/@tiptap/pm/model';
import { markdownToDocument } from '../ui/codec/read/markdownToDocument';
import { documentToMarkdown } from '../ui/codec/write/documentToMarkdown';
import { documentMarkdown } from '../ui/editor/markdownPieces';
import { createTestEditor, typeText } from '../ui/editor/testing/editorKit';

const LOADS = 3;
const EDITS_PER_LOAD = 20;
const size = Number(process.env.QV_BENCH_SIZE ?? 1_000_000);

/**
 * About `size` characters of Markdown nobody here wrote: the `.md` files
 * shipped inside the installed packages (the runner starts in ui/), each
 * distinct text once, in path order, repeated when they are too few.
 */
function corpusSample(length: number): string {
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
  for (let total = 0, index = 0; total < length; index = (index + 1) % texts.length) {
    parts.push(texts[index]);
    total += texts[index].length + 2;
  }
  return `${parts.join('\n\n')}\n`;
}

/** The position at the end of the top-level paragraph closest to the middle block. */
function middleParagraphEnd(doc: PMNode): number {
  const middle = Math.floor(doc.childCount / 2);
  let best = -1;
  let bestDistance = Infinity;
  doc.forEach((node, offset, index) => {
    const distance = Math.abs(index - middle);
    if (node.type.name === 'paragraph' && node.content.size > 0 && distance < bestDistance) {
      best = offset + 1 + node.content.size;
      bestDistance = distance;
    }
  });
  if (best < 0) throw new Error('the sample has no paragraph');
  return best;
}

/** Wall time and the process's own CPU time (user + system), summed over many measurements. */
class Meter {
  wall = 0;
  cpu = 0;
  count = 0;

  measure<T>(action: () => T): T {
    const cpuStart = process.cpuUsage();
    const start = performance.now();
    const result = action();
    this.wall += performance.now() - start;
    const cpu = process.cpuUsage(cpuStart);
    this.cpu += (cpu.user + cpu.system) / 1000;
    this.count += 1;
    return result;
  }

  get text(): string {
    const per = (value: number) => `${(value / this.count).toFixed(1)} ms`;
    return `${per(this.cpu)} CPU, ${per(this.wall)} wall (mean of ${this.count})`;
  }
}

test('editor push and load', () => {
  const markdown = corpusSample(size);
  const parse = new Meter();
  const load = new Meter();
  const firstWrite = new Meter();
  const push = new Meter();
  const whole = new Meter();
  const unchanged = new Meter();
  let blocks = 0;

  for (let run = 0; run < LOADS; run += 1) {
    const parsed = parse.measure(() => markdownToDocument(markdown));
    const editor = load.measure(() => createTestEditor(parsed.doc));
    blocks = editor.state.doc.childCount;
    // The first push after a load writes every block once: nothing is cached yet.
    const first = firstWrite.measure(() => documentMarkdown(editor.state.doc));
    if (first !== documentToMarkdown(editor.getJSON())) throw new Error('the cached write differs from the whole-document write');

    // One character typed at the end of the paragraph nearest the middle,
    // then one write. The two writers run in separate rounds so that the
    // garbage one leaves behind is not collected on the other's time.
    editor.commands.setTextSelection(middleParagraphEnd(editor.state.doc));
    for (let edit = 0; edit < EDITS_PER_LOAD; edit += 1) {
      typeText(editor, 'x');
      push.measure(() => documentMarkdown(editor.state.doc));
    }
    for (let again = 0; again < EDITS_PER_LOAD; again += 1) {
      unchanged.measure(() => documentMarkdown(editor.state.doc));
    }
    for (let edit = 0; edit < EDITS_PER_LOAD; edit += 1) {
      typeText(editor, 'x');
      whole.measure(() => documentToMarkdown(editor.getJSON()));
    }
    if (documentMarkdown(editor.state.doc) !== documentToMarkdown(editor.getJSON())) {
      throw new Error('the push differs from the whole-document write');
    }
    editor.destroy();
  }

  const lines = [
    `document: ${(markdown.length / 1e6).toFixed(2)} M characters, ${blocks} top-level blocks (jsdom, Node ${process.version})`,
    `parse (markdownToDocument):                      ${parse.text}`,
    `load into the editor (new Editor with the doc):  ${load.text}`,
    `first write after a load (every block written):  ${firstWrite.text}`,
    `push after a one-character edit (cached pieces): ${push.text}`,
    `  of which the walk over cached pieces alone:     ${unchanged.text}`,
    `documentToMarkdown(getJSON()) of the same state: ${whole.text}`,
    `ratio: the push is ${(whole.cpu / push.cpu).toFixed(0)}x cheaper in CPU time, ${(whole.wall / push.wall).toFixed(0)}x in wall time`,
  ];
  console.log(`\n${lines.join('\n')}\n`);
});
