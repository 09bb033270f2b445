import { beforeAll, describe, expect, test } from 'vitest';
import { canonicalBlock } from '../../read/blockHash';
import { markdownToDocument } from '../../read/markdownToDocument';
import { stableStringify } from '../../read/stableStringify';
import type { JsonDoc, JsonMark, JsonNode, ParseResult } from '../../types';
import { documentToMarkdown } from '../documentToMarkdown';
import { type CorpusFile, markdownCorpus } from './corpus';

/** Small documents with what the package files lack or hold too rarely. */
const fixtures: CorpusFile[] = [
  ['every kind of separator', '# H\ntext\n\n\n\npara\n   \n\t\n- list\n\n\n> quote\n***\n    code\n\n\n\n```\nfence\n```\n<div>\nx\n</div>\nlast  \n\n \n'],
  ['front matter directly followed by a heading', '---\ntitle: x\n---\n# Title\nFirst line.\n'],
  ['whitespace-only lines between blocks', 'a\n \nb\n\t\nc\n   \n\n  \nd'],
  ['leading blank lines', '\n\n  \n# Title\n'],
  ['consecutive definitions', '[a]: /a\n[b]: /b "t"\n[c]: </c c>\n\nUse [a], [b][], [text][c] and ![pic][a].\n'],
  ['footnotes', 'Text[^1] and more[^note].\n\n[^1]: One.\n[^note]: Two.\n'],
  ['badges', '[![B](https://i.example/b.svg)](https://h.example) [![](logo.png)](https://h.example)\n\n[![](logo.png)](https://h.example)\n'],
  ['inline HTML', 'Press <kbd>Ctrl</kbd>+<kbd>S</kbd> or see x <a href="https://ex.com/a">t</a>.\n'],
  ['fence info and marked code', '```js title="a b" {1}\nx\n```\n\n**`bold code`** and _`italic code`_ ~~`gone`~~\n'],
  ['loose lists', '- a\n\n- b\n\n1. x\n\n   y\n2. z\n'],
  ['escapes and entities', 'a \\* b &amp; c &copy; \\_d\\_ e_f_g *h* __i__\n'],
].map(([path, text]) => ({ path: `fixture: ${path}`, text }));

/** What a document's blocks mean: their canonical forms, a source block's text included. */
function meaning(doc: JsonDoc): string[] {
  return doc.content.map((block) => {
    const raw = block.type === 'rawBlock' ? String(block.attrs?.source ?? '').replace(/\r\n?/g, '\n') : null;
    return stableStringify({ ...canonicalBlock(block), raw });
  });
}

/** The document as if every block had been changed beyond its text: no fingerprint matches, every block is written anew. */
function withoutSources(doc: JsonDoc): JsonDoc {
  return { ...doc, content: doc.content.map((block) => ({ ...block, attrs: { ...block.attrs, sourceHash: null } })) };
}

function someNode(node: JsonNode, test: (node: JsonNode) => boolean): boolean {
  return test(node) || (node.content ?? []).some((child) => someNode(child, test));
}

/** What the writer is told to drop; a block holding it cannot come back as it was read. */
const knownLosses: [name: string, holds: (block: JsonNode) => boolean][] = [
  [
    'table with a row shorter than its longest row (every row is written as long as the longest)',
    (block) => block.type === 'table' && new Set((block.content ?? []).map((row) => (row.content ?? []).length)).size > 1,
  ],
];

function crlf(text: string): string {
  return text.replace(/\r?\n/g, '\r\n');
}

function otherEnding(text: string): string {
  return /\n$/.test(text) ? text.replace(/\r?\n$/, '') : `${text}\n`;
}

/** The text with `word` inserted once and nothing else changed, or null. */
function isInsertion(before: string, after: string, word: string): boolean {
  if (after.length !== before.length + word.length) return false;
  let prefix = 0;
  while (prefix < before.length && before[prefix] === after[prefix]) prefix++;
  for (let at = prefix; at >= Math.max(0, prefix - word.length); at--) {
    if (after.startsWith(word, at) && after.slice(0, at) + after.slice(at + word.length) === before) return true;
  }
  return false;
}

/**
 * The paragraph with the word typed before the first word of its text that
 * starts with a letter or digit. Not inside `[text][]` or `[text]`, whose text
 * is also the label: typed there, it must become `[new text][text]`.
 */
function insertWord(paragraph: JsonNode, word: string): boolean {
  for (const child of paragraph.content ?? []) {
    if (child.type !== 'text' || (child.marks ?? []).some(isLabelSpelledByText)) continue;
    const found = /(?:^|[ \t])(?=[A-Za-z0-9])/.exec(child.text ?? '');
    if (!found) continue;
    const at = found.index + found[0].length;
    child.text = child.text!.slice(0, at) + word + child.text!.slice(at);
    return true;
  }
  return false;
}

function isLabelSpelledByText(mark: JsonMark): boolean {
  const reference = mark.attrs?.reference as { type?: string } | undefined;
  return mark.type === 'link' && reference !== undefined && reference.type !== 'full';
}

const EDITS_PER_DOCUMENT = 4;

interface Read {
  readonly file: CorpusFile;
  readonly first: ParseResult;
  /** Every block of `first` written anew. */
  readonly written: string;
  /** `written` as read. */
  readonly again: JsonDoc;
}

describe('real Markdown from the installed packages, and fixtures', () => {
  const files: CorpusFile[] = [];
  const reads: Read[] = [];

  beforeAll(() => {
    files.push(...markdownCorpus(), ...fixtures);
    for (const file of files) {
      const first = markdownToDocument(file.text);
      const written = documentToMarkdown(withoutSources(first.doc));
      reads.push({ file, first, written, again: markdownToDocument(written).doc });
    }
  }, 1_800_000);

  test('opening and saving unedited gives the file itself, also with CR LF and with or without a final line ending', () => {
    const failures: string[] = [];
    let documents = 0;
    for (const { file, first } of reads) {
      // The document session keeps a leading byte order mark apart and writes it back itself.
      const body = file.text.replace(/^\uFEFF/, '');
      const variants: [string, string, JsonDoc | null][] = [
        ['', body, first.doc],
        [' (CR LF)', crlf(body), null],
        [' (other ending)', otherEnding(body), null],
        [' (CR LF, other ending)', otherEnding(crlf(body)), null],
      ];
      for (const [name, text, doc] of variants) {
        documents++;
        const saved = documentToMarkdown(doc ?? markdownToDocument(text).doc);
        if (saved !== text) failures.push(`${file.path}${name}: ${firstDifference(text, saved)}`);
      }
    }
    console.log(`unedited: ${documents} documents, ${failures.length} failures`);
    expect(failures).toEqual([]);
  }, 900_000);

  test('inserting a word into a top-level paragraph writes exactly that word into the file', () => {
    const word = 'quill ';
    const failures: string[] = [];
    let edits = 0;
    for (const { file, first } of reads) {
      const body = file.text.replace(/^\uFEFF/, '');
      for (const [name, text, read] of [['', body, first], [' (CR LF)', crlf(body), null]] as const) {
        const doc = (read ?? markdownToDocument(text)).doc;
        let made = 0;
        for (let index = 0; index < doc.content.length && made < EDITS_PER_DOCUMENT; index++) {
          if (doc.content[index].type !== 'paragraph') continue;
          const edited = structuredClone(doc);
          if (!insertWord(edited.content[index], word)) continue;
          made++;
          edits++;
          const saved = documentToMarkdown(edited);
          if (!isInsertion(text, saved, word)) {
            failures.push(`${file.path}${name} block ${index}: ${firstDifference(text, saved)}`);
          }
        }
      }
    }
    console.log(`one-word edits: ${edits} edits, ${failures.length} failures`);
    expect(failures).toEqual([]);
  }, 900_000);

  test('every block written anew means what it meant: the document reads back the same', () => {
    const excluded = new Map<string, number>();
    const failures: string[] = [];
    let blocks = 0;
    for (const { file, first, again } of reads) {
      const before = meaning(first.doc);
      const after = meaning(again);
      blocks += before.length;
      if (before.length !== after.length) {
        failures.push(`${file.path}: ${before.length} blocks became ${after.length}`);
        continue;
      }
      before.forEach((block, index) => {
        if (block === after[index]) return;
        const loss = knownLosses.find(([, holds]) => holds(first.doc.content[index]));
        if (loss) excluded.set(loss[0], (excluded.get(loss[0]) ?? 0) + 1);
        else failures.push(`${file.path} block ${index}: ${JSON.stringify(first.doc.content[index].attrs?.source).slice(0, 200)}`);
      });
    }
    const exclusions = [...excluded].map(([name, count]) => `\n  excluded ${count}: ${name}`).join('');
    console.log(`written anew: ${reads.length} documents, ${blocks} blocks, ${failures.length} failures${exclusions}`);
    expect(failures).toEqual([]);
  }, 900_000);

  test('writing is stable: write, read, write gives the same text', () => {
    const failures: string[] = [];
    for (const { file, written, again } of reads) {
      const rewritten = documentToMarkdown(withoutSources(again));
      if (rewritten !== written) failures.push(`${file.path}: ${firstDifference(written, rewritten)}`);
    }
    console.log(`stability: ${reads.length} documents, ${failures.length} failures`);
    expect(failures).toEqual([]);
  }, 900_000);
});

function firstDifference(a: string, b: string): string {
  let index = 0;
  while (index < a.length && a[index] === b[index]) index++;
  return `${JSON.stringify(a.slice(Math.max(0, index - 40), index + 40))} vs ${JSON.stringify(b.slice(Math.max(0, index - 40), index + 40))}`;
}
