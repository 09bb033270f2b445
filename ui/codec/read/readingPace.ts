/**
 * How fast the parser reads ordinary Markdown here and now: what a piece's
 * parse time is measured against, so that a machine busy with other work, a
 * cold worker or a slow computer is never taken for a pathological piece.
 *
 * The parser's own work cannot be counted: its super-linear costs lie in its
 * resolvers and in copying its event lists, which no extension reaches. So the
 * worker parses a fixed sample of everyday Markdown just before the piece, on
 * the same thread under the same load, and a piece counts as pathological only
 * when it takes many times longer per character than that sample.
 */
import { parseMarkdownPiece } from './markdownProcessor';

/** Everyday Markdown of every common kind: headings, emphasis, links, lists, a table, a quote, code. */
const SAMPLE = [
  '# A note about the week',
  'Some **plans**, a few *ideas* and a [link](https://example.com/page "title") or two; `inline code` too.',
  '## Tasks',
  '- [x] write the summary\n- [ ] read the *draft* again\n  - with a nested item\n- call back',
  '1. first\n2. second with ~~a change~~\n3. third',
  '| key | value | note |\n|-----|:-----:|------|\n| a | 1 | plain |\n| b | 2 | **bold** |\n| c | 3 | `code` |',
  '> A quoted paragraph with an autolink https://example.org and a footnote.[^1]',
  '```ts\nconst total = items.reduce((sum, item) => sum + item.price, 0);\nconsole.log(total);\n```',
  'Inline math $a^2 + b^2 = c^2$ and text after it, then a line\nthat goes on to a second line.',
  '[^1]: The footnote.',
].join('\n\n');

/** Timed parses of the sample after one that only warms the parser up. */
const TIMED_PARSES = 3;

/**
 * Milliseconds per thousand UTF-16 code units of ordinary Markdown, measured
 * now; never below a floor the clock can resolve.
 */
export function measureReadingPace(now: () => number = () => performance.now()): number {
  parseMarkdownPiece(SAMPLE);
  const start = now();
  for (let parse = 0; parse < TIMED_PARSES; parse++) parseMarkdownPiece(SAMPLE);
  const elapsed = Math.max(now() - start, 1);
  return (elapsed / TIMED_PARSES / SAMPLE.length) * 1000;
}
