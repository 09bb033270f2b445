import type { JsonNode } from '../types';

/** A top-level block and where its source lies in the whole text. */
export interface ReadBlock {
  node: JsonNode;
  start: number;
  end: number;
}

/**
 * Gives every block the text that follows it up to the next block or the end
 * (`sourceAfter`), the identity of what followed it (`sourceNext`: the next
 * block's fingerprint and length, empty at the end), and the first block the
 * text before it (`sourceBefore`). Together with the sources they are the
 * whole text, a leading byte order mark aside.
 */
export function keepSeparators(text: string, blocks: ReadBlock[]): void {
  if (blocks.length === 0) return;
  const base = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  blocks[0].node.attrs!.sourceBefore = text.slice(base, Math.max(base, blocks[0].start));
  blocks.forEach((block, index) => {
    const next = blocks[index + 1];
    const attrs = block.node.attrs!;
    attrs.sourceAfter = text.slice(block.end, next ? Math.max(block.end, next.start) : text.length);
    attrs.sourceNext = next ? sourceIdentity(next.node.attrs!.sourceHash, next.end - next.start) : '';
  });
}

/** What `sourceNext` holds for a block read from a source of `length` code units with fingerprint `hash`. */
export function sourceIdentity(hash: unknown, length: number): string {
  return `${String(hash)}:${length}`;
}

