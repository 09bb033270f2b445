import fc from 'fast-check';
import { expect, test } from 'vitest';
import { MarkdownPieceCache, documentToMarkdown } from '../documentToMarkdown';

const types = [
  'paragraph', 'heading', 'bulletList', 'orderedList', 'taskList', 'listItem', 'taskItem', 'blockquote', 'codeBlock',
  'mermaid', 'horizontalRule', 'table', 'tableRow', 'tableCell', 'tableHeader', 'image', 'mathBlock', 'mathInline',
  'rawBlock', 'text', 'hardBreak', 'callout',
];
const markTypes = ['bold', 'italic', 'strike', 'code', 'link', 'underline', 'highlight'];
const anyValue = fc.oneof(fc.string(), fc.integer(), fc.constant(null), fc.boolean(), fc.constant(undefined));

// Editor-like JSON with every field sometimes wrong: unknown types, attributes
// of the wrong kind, stray values in content lists, stored sources and
// fingerprints that may or may not match.
const node = fc.letrec((tie) => ({
  node: fc.record(
    {
      type: fc.oneof(fc.constantFrom(...types), anyValue),
      attrs: fc.oneof(
        fc.record(
          {
            level: anyValue, start: anyValue, checked: anyValue, language: anyValue, code: anyValue, latex: anyValue,
            src: anyValue, alt: anyValue, title: anyValue, align: fc.oneof(anyValue, fc.array(anyValue)),
            mdastType: fc.oneof(fc.constantFrom('html', 'markdown', 'yaml'), anyValue),
            source: fc.oneof(fc.string(), anyValue), sourceHash: fc.oneof(fc.stringMatching(/^[0-9a-f]{16}$/), anyValue),
          },
          { requiredKeys: [] },
        ),
        anyValue,
      ),
      content: fc.oneof(fc.array(fc.oneof(tie('node'), anyValue), { maxLength: 4 }), anyValue),
      marks: fc.oneof(fc.array(fc.record({ type: fc.oneof(fc.constantFrom(...markTypes), anyValue), attrs: fc.oneof(fc.record({ href: anyValue }), anyValue) })), anyValue),
      text: fc.oneof(fc.string({ unit: 'grapheme-ascii' }), fc.constantFrom('`', '$', '|', '\n', '\r\n', '*', '<a>', '[x]'), anyValue),
    },
    { requiredKeys: ['type'] },
  ),
}));

test('any document-like value is written without throwing, and the piece cache agrees', () => {
  fc.assert(
    fc.property(fc.array(fc.oneof(node.node, anyValue), { maxLength: 6 }), (content) => {
      const doc = { type: 'doc', content };
      const text = documentToMarkdown(doc);
      expect(typeof text).toBe('string');
      const cache = new MarkdownPieceCache<object>();
      const keyed = content.map((block, index) => [typeof block === 'object' && block ? block : { index }, () => block] as const);
      expect(cache.write(keyed)).toBe(text);
    }),
    { numRuns: 500 },
  );
});
