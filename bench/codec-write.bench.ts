// Figures printed by bench/codec-write.sh.
import type { Root, RootContent } from 'mdast';
import { test } from 'vitest';
import { markdownToDocument } from '../ui/codec/read/markdownToDocument';
import type { JsonDoc, JsonNode } from '../ui/codec/types';
import { blockToMdast } from '../ui/codec/write/blockToMdast';
import { MarkdownPieceCache, documentToMarkdown, writeBlockPiece } from '../ui/codec/write/documentToMarkdown';
import { WRITER_OPTIONS } from '../ui/codec/write/markdownWriter';
import { corpusSample } from '../ui/codec/write/tests/corpus';
import remarkFrontmatter from 'remark-frontmatter';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkStringify from 'remark-stringify';
import { unified } from 'unified';

// Medians of 5 runs; 25 for the cheap cached write, whose runs a garbage collection can dominate.
const RUNS = 5;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timed(action: () => unknown, count = RUNS): number {
  const runs: number[] = [];
  for (let run = 0; run < count; run++) {
    const start = performance.now();
    action();
    runs.push(performance.now() - start);
  }
  return median(runs);
}

const ms = (value: number) => `${value.toFixed(value < 10 ? 2 : 0)} ms`;

/** The whole document as one mdast root, written by the writer in one go. */
function wholeRoot(doc: JsonDoc): Root {
  const children = doc.content.map((block) => blockToMdast(block as never)).filter((n): n is RootContent => n !== null);
  return { type: 'root', children };
}

/** A copy of `doc` whose block at `index` has one more word, so its fingerprint no longer matches. */
function withOneBlockEdited(doc: JsonDoc, index: number): JsonDoc {
  const block = doc.content[index];
  const edited: JsonNode = { ...block, content: [...(block.content ?? []), { type: 'text', text: ' edited' }] };
  const content = [...doc.content];
  content[index] = edited;
  return { ...doc, content };
}

/** A copy of `doc` whose block at `index` has one word typed into its last text, as the editor would change it. */
function withOneWordTyped(doc: JsonDoc, index: number, forgetSource: boolean): JsonDoc {
  const block = structuredClone(doc.content[index]);
  const texts: JsonNode[] = [];
  const visit = (node: JsonNode) => {
    if (node.type === 'text') texts.push(node);
    for (const child of node.content ?? []) visit(child);
  };
  visit(block);
  const last = texts[texts.length - 1];
  last.text = `${last.text} typed`;
  // Without its fingerprint the block cannot be edited in place and goes through the writer.
  if (forgetSource) block.attrs = { ...block.attrs, sourceHash: null };
  const content = [...doc.content];
  content[index] = block;
  return { ...doc, content };
}

/** `copies` times the blocks of `doc`, each a distinct object, as a larger document. */
function repeated(doc: JsonDoc, copies: number): JsonDoc {
  const content: JsonNode[] = [];
  for (let copy = 0; copy < copies; copy++) content.push(...structuredClone(doc.content));
  return { type: 'doc', content };
}

function measure(label: string, doc: JsonDoc): void {
  const writer = unified().use(remarkStringify, WRITER_OPTIONS).use(remarkGfm).use(remarkMath).use(remarkFrontmatter, ['yaml']).freeze();
  const root = wholeRoot(doc);
  const index = doc.content.findIndex((block, i) => i > doc.content.length / 2 && block.type === 'paragraph');
  const edited = withOneBlockEdited(doc, index);
  const cache = new MarkdownPieceCache<JsonNode>();
  const entries = (d: JsonDoc) => d.content.map((block) => [block, () => block] as const);
  const text = documentToMarkdown(doc);
  if (cache.write(entries(doc)) !== text) throw new Error('piece cache differs from documentToMarkdown');
  if (cache.write(entries(edited)) !== documentToMarkdown(edited)) throw new Error('piece cache differs after the edit');

  const whole = timed(() => writer.stringify(root));
  const unedited = timed(() => documentToMarkdown(doc));
  const oneEdit = timed(() => documentToMarkdown(edited));
  // Every run hands over a fresh edited block, so exactly one block is new to the cache.
  const cached = timed(() => cache.write(entries(withOneBlockEdited(doc, index))), 25);
  // The paragraph with the most inline nodes (links, emphasis, code): the most markup to keep.
  let typedIndex = 0;
  doc.content.forEach((block, i) => {
    if (block.type === 'paragraph' && (block.content?.length ?? 0) > (doc.content[typedIndex].content?.length ?? 0)) typedIndex = i;
  });
  const surgical = withOneWordTyped(doc, typedIndex, false);
  const surgicalText = documentToMarkdown(surgical);
  if (surgicalText.length !== text.length + ' typed'.length) throw new Error('the typed word was not written in place');
  const inPlace = timed(() => cache.write(entries(withOneWordTyped(doc, typedIndex, false))), 25);
  const rewritten = timed(() => cache.write(entries(withOneWordTyped(doc, typedIndex, true))), 25);
  const pieceInPlace = timed(() => writeBlockPiece(withOneWordTyped(doc, typedIndex, false).content[typedIndex], null), 25);
  const pieceAnew = timed(() => writeBlockPiece(withOneWordTyped(doc, typedIndex, true).content[typedIndex], null), 25);
  console.log(
    [
      `${label}: ${(text.length / 1e6).toFixed(2)} M characters, ${doc.content.length} top-level blocks`,
      `  writer over the whole document (remark-stringify, one root)   ${ms(whole)}`,
      `  documentToMarkdown, unedited                                   ${ms(unedited)}   (${(whole / unedited).toFixed(1)}x cheaper)`,
      `  documentToMarkdown, one block edited                          ${ms(oneEdit)}   (${(whole / oneEdit).toFixed(1)}x cheaper)`,
      `  piece cache by block identity, one block edited                ${ms(cached)}   (${(whole / cached).toFixed(0)}x cheaper)`,
      `  piece cache, one word typed into a ${doc.content[typedIndex].content?.length}-node paragraph:`,
      `    whole write, block written in place (surgical path)          ${ms(inPlace)}`,
      `    whole write, block written anew (writer path)                ${ms(rewritten)}`,
      `    the block alone, in place                                    ${ms(pieceInPlace)}`,
      `    the block alone, anew                                        ${ms(pieceAnew)}`,
    ].join('\n'),
  );
}

test('codec writer', () => {
  const { doc } = markdownToDocument(corpusSample(1_000_000));
  measure('~1 MB', doc);
  measure('~10 MB (the 1 MB blocks ten times)', repeated(doc, 10));
});
