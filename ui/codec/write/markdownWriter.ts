import type { Root, RootContent } from 'mdast';
import remarkFrontmatter from 'remark-frontmatter';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkStringify, { type Options } from 'remark-stringify';
import { unified } from 'unified';

/** The fixed style every rewritten block takes. */
export const WRITER_OPTIONS: Readonly<Options> = {
  bullet: '-',
  fence: '`',
  fences: true,
  emphasis: '*',
  strong: '*',
};

// A list written right after another list with the same marker would be read
// back as one list; such a list takes the other marker instead.
const OTHER_MARKER_OPTIONS: Readonly<Options> = { ...WRITER_OPTIONS, bullet: '*', bulletOrdered: ')' };

function createWriter(options: Readonly<Options>) {
  return unified()
    .use(remarkStringify, options)
    .use(remarkGfm)
    .use(remarkMath)
    .use(remarkFrontmatter, ['yaml'])
    .freeze();
}

const writer = createWriter(WRITER_OPTIONS);
const otherMarkerWriter = createWriter(OTHER_MARKER_OPTIONS);

/** Writes one block as Markdown. Throws when the writer cannot handle the node. */
export function writeMdastBlock(node: RootContent, useOtherListMarker = false): string {
  const root: Root = { type: 'root', children: [node] };
  return (useOtherListMarker ? otherMarkerWriter : writer).stringify(root);
}
