import fc from 'fast-check';
import { expect, test } from 'vitest';
import { markdownToDocument } from '../../read/markdownToDocument';
import type { JsonDoc } from '../../types';
import { documentToMarkdown } from '../documentToMarkdown';

/** Every block written anew: no fingerprints, and no stored text except a raw block's own. */
function writeAnew(doc: JsonDoc): string {
  return documentToMarkdown({
    ...doc,
    content: doc.content.map((block) => ({
      ...block,
      attrs: { ...block.attrs, source: block.type === 'rawBlock' ? block.attrs?.source : null, sourceHash: null },
    })),
  });
}

const fragments = [
  'a', 'b c', ' ', '\n', '\n\n', '*', '**', '_', '`', '``', '$', '$$', '~~', '[', ']', '(', ')', '<', '>', '#', '- ',
  '1. ', '> ', '|', '---', '```', '\\', '!', ':', 'http://x.y', '[ ] ', '    ', '\t', '&amp;', '=', '+',
  '| a | b |\n|---|:-:|\n', '| 中 |', '\n- [x] ', '\n  ', '  \n', '*a*', '**b**', '~~c~~', '\n> - ', '<div>', '<br>',
  '![i](p.png)', '[l](u)', '\n\n```js\n', '$$\n', '\r\n',
];

// The first writing may still change what a text means where Markdown cannot
// say it the way it was read (an empty task item, a line ending inside an
// inline formula, a mark nested in itself, a web address kept as plain text);
// from then on the text must not move.
test('random Markdown-ish text: writing never throws and is stable after one round', () => {
  let unstableFirstRound = 0;
  fc.assert(
    fc.property(fc.array(fc.constantFrom(...fragments), { maxLength: 40 }), (parts) => {
      const first = writeAnew(markdownToDocument(parts.join('')).doc);
      const second = writeAnew(markdownToDocument(first).doc);
      if (second !== first) unstableFirstRound++;
      expect(writeAnew(markdownToDocument(second).doc)).toBe(second);
    }),
    { numRuns: 2000 },
  );
  console.log(`random Markdown: 2000 texts, ${unstableFirstRound} changed in the first round only`);
}, 900_000);
