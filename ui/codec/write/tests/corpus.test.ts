import { beforeAll, describe, expect, test } from 'vitest';
import { blockHash } from '../../read/blockHash';
import { markdownToDocument } from '../../read/markdownToDocument';
import type { JsonDoc, JsonNode, ParseResult } from '../../types';
import { documentToMarkdown } from '../documentToMarkdown';
import { withoutTrailingLineEnds } from '../lineEnds';
import { type CorpusFile, markdownCorpus } from './corpus';

/** The document as if every block had been edited: no fingerprints, and no stored text except a raw block's own. */
function withoutSources(doc: JsonDoc): JsonDoc {
  return {
    ...doc,
    content: doc.content.map((block) => {
      const source = block.type === 'rawBlock' ? block.attrs?.source : null;
      return { ...block, attrs: { ...block.attrs, source, sourceHash: null } };
    }),
  };
}

function fingerprints(doc: JsonDoc): string[] {
  return doc.content.map((block) => blockHash(block));
}

function sameFingerprints(a: JsonDoc, b: JsonDoc): boolean {
  return fingerprints(a).join() === fingerprints(b).join();
}

function someNode(node: JsonNode, test: (node: JsonNode) => boolean): boolean {
  return test(node) || (node.content ?? []).some((child) => someNode(child, test));
}

/**
 * What the writer is told to drop, so a block holding it cannot come back with
 * the fingerprint it was read with. Each failing block must fall in one of
 * these, or the test fails.
 */
const knownLosses: [name: string, holds: (block: JsonNode) => boolean][] = [
  [
    'code text also bold, italic or struck (emphasis is not written on code)',
    (block) => someNode(block, (n) => n.type === 'text' && (n.marks ?? []).some((m) => m.type === 'code') &&
      (n.marks ?? []).some((m) => m.type === 'bold' || m.type === 'italic' || m.type === 'strike')),
  ],
  [
    'table with a row shorter than its longest row (every row is written as long as the longest)',
    (block) => block.type === 'table' && new Set((block.content ?? []).map((row) => (row.content ?? []).length)).size > 1,
  ],
  [
    'hard break or inline formula inside emphasis or a link (their marks are not written)',
    (block) => someNode(block, (n) => (n.type === 'hardBreak' || n.type === 'mathInline') && (n.marks ?? []).length > 0),
  ],
];

interface RoundTrip {
  readonly file: CorpusFile;
  /** The file as read. */
  readonly first: ParseResult;
  /** Every block of `first` written anew. */
  readonly written: string;
  /** `written` as read. */
  readonly again: JsonDoc;
}

describe('real Markdown from the installed packages', () => {
  const trips: RoundTrip[] = [];
  let blocks = 0;

  beforeAll(() => {
    for (const file of markdownCorpus()) {
      const first = markdownToDocument(file.text);
      const written = documentToMarkdown(withoutSources(first.doc));
      trips.push({ file, first, written, again: markdownToDocument(written).doc });
      blocks += first.doc.content.length;
    }
  }, 1_800_000);

  test('opening and saving unedited reproduces every block byte for byte, and reads back the same', () => {
    const failures: string[] = [];
    for (const { file, first } of trips) {
      const { doc } = first;
      const sources = doc.content.map((block) => (typeof block.attrs?.source === 'string' ? block.attrs.source : ''));
      const expected = sources.map(withoutTrailingLineEnds).filter((s) => s !== '');
      const isWhole = doc.content.length === 1 && doc.content[0].attrs?.mdastType === 'markdown';
      const wanted = isWhole ? file.text : expected.length ? `${expected.join('\n\n')}\n` : '';
      const saved = documentToMarkdown(doc);
      if (saved !== wanted) failures.push(file.path);
      // What the file means must survive the spacing being normalised.
      else if (saved !== file.text && !sameFingerprints(doc, markdownToDocument(saved).doc)) failures.push(`${file.path} (read back)`);
    }
    console.log(`unedited: ${trips.length} files, ${blocks} blocks, ${failures.length} failures`);
    expect(failures).toEqual([]);
  }, 600_000);

  test('every block written anew reads back with the fingerprint it was read with', () => {
    let files = 0;
    let checked = 0;
    const excluded = new Map<string, number>();
    const failures: string[] = [];
    for (const { file, first, again } of trips) {
      if (first.diagnostics.length > 0) continue;
      files++;
      checked += first.doc.content.length;
      const before = fingerprints(first.doc);
      const after = fingerprints(again);
      if (before.length !== after.length) {
        failures.push(`${file.path}: ${before.length} blocks became ${after.length}`);
        continue;
      }
      before.forEach((hash, index) => {
        if (hash === after[index]) return;
        const block = first.doc.content[index];
        const loss = knownLosses.find(([, holds]) => holds(block));
        if (loss) excluded.set(loss[0], (excluded.get(loss[0]) ?? 0) + 1);
        else failures.push(`${file.path} block ${index}: ${JSON.stringify(block.attrs?.source).slice(0, 200)}`);
      });
    }
    const exclusions = [...excluded].map(([name, count]) => `\n  excluded ${count}: ${name}`).join('');
    console.log(`written anew: ${files} files without diagnostics, ${checked} blocks, ${failures.length} failures${exclusions}`);
    expect(failures).toEqual([]);
  }, 600_000);

  test('writing is stable: write, read, write gives the same text', () => {
    const failures: string[] = [];
    let webAddresses = 0;
    for (const { file, first, written, again } of trips) {
      const rewritten = documentToMarkdown(withoutSources(again));
      if (rewritten === written) continue;
      if (first.diagnostics.length > 0 && becameLink(written, rewritten)) webAddresses++;
      else failures.push(`${file.path}: ${firstDifference(written, rewritten)}`);
    }
    console.log(
      `stability: ${trips.length} files, ${blocks} blocks, ${failures.length} failures` +
        `\n  excluded ${webAddresses} files: ${webAddressLoss}`,
    );
    expect(failures).toEqual([]);
  }, 600_000);
});

const webAddressLoss =
  'a bare web address in plain text (inline HTML kept as text): GFM finds web addresses in the text after ' +
  'escapes are resolved, so no escape keeps it plain; it reads back as a link, and from then on the text is stable';

/**
 * Whether the first difference is a web address the writer escaped that came
 * back as a link, and the text is stable from then on.
 */
function becameLink(written: string, rewritten: string): boolean {
  const index = differenceAt(written, rewritten);
  if (!/^(?:https?\\:|www\\.)/i.test(written.slice(index))) return false;
  return documentToMarkdown(withoutSources(markdownToDocument(rewritten).doc)) === rewritten;
}

function differenceAt(a: string, b: string): number {
  let index = 0;
  while (index < a.length && a[index] === b[index]) index++;
  return index;
}

function firstDifference(a: string, b: string): string {
  const index = differenceAt(a, b);
  return `${JSON.stringify(a.slice(Math.max(0, index - 40), index + 40))} vs ${JSON.stringify(b.slice(Math.max(0, index - 40), index + 40))}`;
}
