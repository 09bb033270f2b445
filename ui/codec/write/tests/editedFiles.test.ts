import { describe, expect, test } from 'vitest';
import { markdownToDocument } from '../../read/markdownToDocument';
import type { JsonDoc, JsonNode } from '../../types';
import { documentToMarkdown } from '../documentToMarkdown';

/** The first text node in document order, for edits that change a word. */
function firstText(node: JsonNode): JsonNode | null {
  if (node.type === 'text') return node;
  for (const child of node.content ?? []) {
    const found = firstText(child);
    if (found) return found;
  }
  return null;
}

function appendToBlock(index: number, suffix: string) {
  return (doc: JsonDoc) => {
    const text = firstText(doc.content[index]);
    if (!text) throw new Error('block without text');
    text.text += suffix;
  };
}

function setAttribute(path: number[], name: string, value: unknown) {
  return (doc: JsonDoc) => {
    let node: JsonNode = doc;
    for (const index of path) node = node.content![index];
    node.attrs = { ...node.attrs, [name]: value };
  };
}

// A file as the user opens it, one edit as the editor would make it, and the
// file as saved.
const cases: [string, string, (doc: JsonDoc) => void, string][] = [
  ['untouched, blank lines kept', '\n\n# a\n\n\n\nb\n\n\n', () => {}, '\n\n# a\n\n\n\nb\n\n\n'],
  ['an edited block keeps the blank lines around it', '# a\n\n\n\nb\n  \n\nc', appendToBlock(1, 'x'), '# a\n\n\n\nbx\n  \n\nc'],
  ['front matter directly followed by a heading', '---\nt: 1\n---\n# T\ntext\n', appendToBlock(2, 's'), '---\nt: 1\n---\n# T\ntexts\n'],
  ['`* item` keeps its marker when its text is edited', '* item\n* two\n\nafter\n', appendToBlock(0, 's'), '* items\n* two\n\nafter\n'],
  ['`___` kept while untouched', '___\n\npara\n', appendToBlock(1, '!'), '___\n\npara!\n'],
  ['`__bold__` keeps its spelling when its text is edited', '__bold__ text\n', appendToBlock(0, 'er'), '__bolder__ text\n'],
  ['setext heading keeps its underline when its text is edited', 'Title\n=====\n', appendToBlock(0, 's'), 'Titles\n=====\n'],
  ['setext heading whose level changes is written anew as ATX', 'Title\n=====\n', setAttribute([0], 'level', 2), '## Title\n'],
  ['indented code stays indented when its text is edited', '    let x\n', appendToBlock(0, ' = 1'), '    let x = 1\n'],
  ['indented code whose language is set is written fenced', '    let x\n', setAttribute([0], 'language', 'js'), '```js\nlet x\n```\n'],
  ['link title kept when the link text is edited', '[t](/u "T") x\n', appendToBlock(0, 'o'), '[to](/u "T") x\n'],
  ['reference link keeps its label', '[t][a]\n\n[a]: /x\n', appendToBlock(0, 'o'), '[to][a]\n\n[a]: /x\n'],
  ['task box toggled in `1. [ ] a`', '1. [ ] a\n', setAttribute([0, 0], 'checked', true), '- [x] a\n'],
  ['image width not saved', '![a](p.png)\n', setAttribute([0], 'width', 300), '![a](p.png)\n'],
  ['paragraph alignment not saved', 'text\n', setAttribute([0], 'textAlign', 'center'), 'text\n'],
  ['CR LF kept throughout', 'a\r\nb\r\n\r\nc\r\n', appendToBlock(1, 'd'), 'a\r\nb\r\n\r\ncd\r\n'],
  ['a rewritten block in a CR LF file takes CR LF', '* [ ] a\r\n* [ ] b\r\n\r\nc\r\n', setAttribute([0, 0], 'checked', true), '- [x] a\r\n- [ ] b\r\n\r\nc\r\n'],
  ['front matter and HTML stay verbatim', '---\nt: 1\n---\n<div>\n x\n</div>\n\np\n', appendToBlock(2, 'q'), '---\nt: 1\n---\n<div>\n x\n</div>\n\npq\n'],
  ['table cell edit keeps the table layout', '|a|b|\n|:-|-:|\n|中文|1|\n', appendToBlock(0, 'x'), '|ax|b|\n|:-|-:|\n|中文|1|\n'],
  ['table alignment change lays the table out anew', '|a|b|\n|:-|-:|\n|中文|1|\n', setAttribute([0], 'align', ['center', 'right']), '|  a  |  b |\n| :-: | -: |\n|  中文 |  1 |\n'],
  ['fence grows past a backtick run in the code', '```\nx\n```\n', (doc) => { doc.content[0].content![0].text = '```'; }, '````\n```\n````\n'],
];

describe('a file opened, edited once and saved', () => {
  test.each(cases)('%s', (_name, file, edit, saved) => {
    const { doc } = markdownToDocument(file);
    const edited = structuredClone(doc);
    edit(edited);
    expect(documentToMarkdown(edited)).toBe(saved);
  });
});

describe('a file that could not be read as a whole', () => {
  const tooDeep = `${'>'.repeat(100)} x`;
  test.each([`${tooDeep}\n`, tooDeep, `\n${tooDeep}\r\n\r\n`])('%j is saved unchanged', (file) => {
    const { doc, diagnostics } = markdownToDocument(file);
    expect(diagnostics.at(-1)).toMatch(/^Markdown 解析失败/);
    expect(documentToMarkdown(doc)).toBe(file);
  });
});
