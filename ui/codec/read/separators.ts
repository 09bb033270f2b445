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
  linkSeparators(text, blocks, null, true);
}

/** Where the block after a run of blocks starts and what identifies it. */
export interface FollowingBlock {
  start: number;
  identity: string;
}

/**
 * `keepSeparators` for a run of blocks inside the text: the last one is
 * followed by `following` (null at the end of the text), and only a run that
 * starts the text gives its first block `sourceBefore`.
 */
export function linkSeparators(text: string, blocks: ReadBlock[], following: FollowingBlock | null, startsText: boolean): void {
  if (blocks.length === 0) return;
  if (startsText) {
    const base = text.charCodeAt(0) === 0xfeff ? 1 : 0;
    blocks[0].node.attrs!.sourceBefore = text.slice(base, Math.max(base, blocks[0].start));
  }
  blocks.forEach((block, index) => {
    const next = blocks[index + 1];
    const attrs = block.node.attrs!;
    const nextStart = next ? next.start : following ? following.start : text.length;
    attrs.sourceAfter = text.slice(block.end, Math.max(block.end, nextStart));
    attrs.sourceNext = next ? readBlockIdentity(next) : following ? following.identity : '';
  });
}

/** The `sourceNext` that names `block` once its source and fingerprint are set. */
export function readBlockIdentity(block: ReadBlock): string {
  return sourceIdentity(block.node.attrs!.sourceHash, block.end - block.start);
}

/** What `sourceNext` holds for a block read from a source of `length` code units with fingerprint `hash`. */
export function sourceIdentity(hash: unknown, length: number): string {
  return `${String(hash)}:${length}`;
}


/**
 * Where each block of a whole read starts in `text`: its separators and
 * sources laid end to end are the text, so they say where each one lies.
 */
export function wholeReadStarts(text: string, blocks: readonly JsonNode[]): number[] {
  let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  return blocks.map((block) => {
    const attrs = block.attrs ?? {};
    if (typeof attrs.sourceBefore === 'string') at += attrs.sourceBefore.length;
    const start = at;
    at += String(attrs.source ?? '').length + String(attrs.sourceAfter ?? '').length;
    return start;
  });
}
