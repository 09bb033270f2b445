// Figures printed by bench/outline.sh: what following the headings costs per
// keystroke on a large document, against reading them all again.
import type { Editor } from '../ui/node_modules/@tiptap/core';
import { DEFERRED_BLOCKS } from '../ui/editor/deferredBlocks';
import { headingsOf, updateHeadings } from '../ui/editor/outline/headingList';
import { outlineHeadings } from '../ui/editor/outline/outlinePlugin';
import { loadedEditor } from '../ui/editor/testing/editorKit';

const size = Number(process.env.QV_BENCH_SIZE ?? 1_000_000);
const KEYSTROKES = 200;

/** About `size` characters of sections, subsections and lists, a heading every few blocks. */
function sample(length: number): string {
  const parts: string[] = [];
  for (let i = 0, total = 0; total < length; i += 1) {
    const part =
      `${'#'.repeat(1 + (i % 4))} Section ${i} with $x_${i}$ and \`code\`\n\n` +
      `A paragraph of section ${i} that runs on for a while, with *emphasis* and a [link](https://example.com/${i}).\n\n` +
      `- item one of ${i}\n- item two\n\nAnother paragraph, shorter.\n`;
    parts.push(part);
    total += part.length + 1;
  }
  return parts.join('\n');
}

function meanMs(samples: number[]): string {
  return `${(samples.reduce((a, b) => a + b, 0) / samples.length).toFixed(3)} ms`;
}

test('outline per keystroke', () => {
  const markdown = sample(size);
  const made: Editor[] = [];
  const { editor } = loadedEditor(markdown, made);
  let undrawn = 0;
  editor.state.doc.forEach((node) => (undrawn += node.type.name === DEFERRED_BLOCKS ? node.childCount : 0));
  const list = outlineHeadings(editor.state);
  const { doc } = editor.state;
  const atParagraphEnd = (type: string) => {
    let found = -1;
    doc.forEach((node, offset, index) => {
      if (found < 0 && index > 20 && node.type.name === type) found = offset + 1 + node.content.size;
    });
    return found;
  };
  const rows: string[] = [];
  for (const [what, pos] of [['in a paragraph', atParagraphEnd('paragraph')], ['in a heading', atParagraphEnd('heading')]] as const) {
    const followed: number[] = [];
    const fresh: number[] = [];
    let state = editor.state;
    let current = list;
    for (let key = 0; key < KEYSTROKES; key += 1) {
      const tr = state.tr.insertText('x', pos + key);
      let start = performance.now();
      current = updateHeadings(current, tr);
      followed.push(performance.now() - start);
      start = performance.now();
      headingsOf(tr.doc);
      fresh.push(performance.now() - start);
      state = state.apply(tr);
    }
    rows.push(`typing ${what}: followed ${meanMs(followed)}, read afresh ${meanMs(fresh)} per keystroke (mean of ${KEYSTROKES})`);
  }
  console.log(
    `\ndocument: ${(markdown.length / 1e6).toFixed(2)} M characters, ${doc.childCount} top-level nodes (${undrawn} blocks undrawn), ` +
      `${list.entries.length} headings (jsdom, Node ${process.version})\n${rows.join('\n')}\n`,
  );
  editor.destroy();
});
