import { describe, expect, test } from 'vitest';
import { markdownToDocument } from '../../read/markdownToDocument';
import type { JsonDoc, JsonNode } from '../../types';
import { documentToMarkdown } from '../documentToMarkdown';

/**
 * The document with every block written anew by the writer, as after an edit
 * of its marks or structure: no fingerprint matches any more, while each block
 * still knows which block followed it.
 */
function rewritten(doc: JsonDoc): JsonDoc {
  const stale = 'f'.repeat(16);
  return {
    ...doc,
    content: doc.content.map((block) => {
      const next = typeof block.attrs?.sourceNext === 'string' ? block.attrs.sourceNext.replace(/^[0-9a-f]{16}/, stale) : null;
      return { ...block, attrs: { ...block.attrs, sourceHash: stale, sourceNext: next } };
    }),
  };
}

function texts(node: JsonNode): JsonNode[] {
  if (node.type === 'text') return [node];
  return (node.content ?? []).flatMap(texts);
}

// Small files that used to lose content or change form when saved. `before`
// is what saving wrote then, kept for the record. Now an unedited save is the
// file, a word typed into it changes only that word, and the writer gives the
// file back whole (`anew`, when the writer's own spacing differs).
const traps: [name: string, file: string, before: string, anew?: string][] = [
  ['reference link', 'See [t][a].\n\n[a]: /x\n', 'See [t]().\n\n[a]: /x\n'],
  ['collapsed and shortcut references', 'See [a][] and [a].\n\n[a]: /x\n', 'See [a]() and [a]().\n\n[a]: /x\n'],
  ['footnote reference', 'Text[^1].\n\n[^1]: note\n', 'Text.\n\n[^1]: note\n'],
  ['image inside a link (badge)', 'Badge [![B](i.svg)](https://h.example)\n', 'Badge [B](https://h.example)\n'],
  ['linked image without alt text, alone', '[![](logo.png)](https://h.example)\n', ''],
  ['image among text', 'An ![icon](i.png) here\n', 'An [icon](i.png) here\n'],
  ['image by reference', 'A ![pic][p] here\n\n[p]: p.png\n', 'A [pic]() here\n\n[p]: p.png\n'],
  ['inline HTML', 'Press <kbd>Ctrl</kbd> now\n', 'Press \\<kbd>Ctrl\\</kbd> now\n'],
  ['inline HTML holding an address', 'x <a href="https://ex.com/a">t</a>\n', 'x \\<a href="https\\://ex.com/a">t\\</a>\n'],
  ['fence info after the language', '```js title=x\nlet a\n```\n', '```js\nlet a\n```\n'],
  ['bold and italic code', '**`c`** and *`d`* x\n', '`c` and `d` x\n'],
  ['loose list', '- a\n\n- b\n', '- a\n- b\n'],
  ['front matter directly followed by a heading', '---\nt: 1\n---\n# T\n', '---\nt: 1\n---\n\n# T\n', '---\nt: 1\n---\n\n# T\n'],
  ['blank lines and spaces between and after blocks', 'a\n\n\n\nb\n  \n\nc\n\n', 'a\n\nb\n\nc\n'],
  ['no final line ending', '# T\n\ntext', '# T\n\ntext\n'],
  ['CR LF file', '# T\r\n\r\n- a\r\n- b\r\n', '# T\n\n- a\n- b\n'],
];

describe('trap files', () => {
  test.each(traps)('%s: saved unedited, the file itself, with no warning', (_name, file, before) => {
    const { doc, diagnostics } = markdownToDocument(file);
    expect(diagnostics.filter((d) => !/「(definition|footnoteDefinition)」/.test(d))).toEqual([]);
    const saved = documentToMarkdown(doc);
    expect(saved).toBe(file);
    expect(saved).not.toBe(before);
  });

  test.each(traps)('%s: written anew, the file comes back whole', (_name, file, _before, anew = file) => {
    expect(documentToMarkdown(rewritten(markdownToDocument(file).doc))).toBe(anew);
  });

  test.each(traps)('%s: a word typed into the first text changes only that word', (_name, file) => {
    const { doc } = markdownToDocument(file);
    const edited = structuredClone(doc);
    const text = edited.content.flatMap(texts).find((node) => /\w/.test(node.text ?? ''));
    if (!text) return;
    const at = text.text!.search(/\w/);
    text.text = `${text.text!.slice(0, at)}new ${text.text!.slice(at)}`;
    const saved = documentToMarkdown(edited);
    expect(saved.length).toBe(file.length + 4);
    expect(saved.replace('new ', '')).toBe(file);
  });
});
