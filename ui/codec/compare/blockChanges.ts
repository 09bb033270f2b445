/**
 * Which top-level blocks of a document differ from the same file as last
 * committed. Blocks are compared by their exact Markdown text: a block the
 * writer kept byte for byte compares equal to its committed self, so only the
 * blocks a user (or another program) changed are found.
 */

export interface BlockChange {
  /** The block's place among the current blocks. */
  index: number;
  /** `added` when the commit holds nothing in its place, else `changed`. */
  kind: 'added' | 'changed';
  /** The committed blocks this block's run stands in place of, joined by a blank line. */
  committed: string;
}

/** Above this many cells the middle of two texts is not aligned block by block, only marked as a whole. */
export const MAX_ALIGNED_CELLS = 4_000_000;

/** Pairs of equal blocks, in order, between the two lists (a longest common subsequence). */
function alignedPairs(current: readonly string[], committed: readonly string[]): [number, number][] {
  const n = current.length;
  const m = committed.length;
  if (n === 0 || m === 0 || n * m > MAX_ALIGNED_CELLS) return [];
  // lengths[i][j]: the longest common run of current[i..] and committed[j..].
  const lengths = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      lengths[i][j] = current[i] === committed[j] ? lengths[i + 1][j + 1] + 1 : Math.max(lengths[i + 1][j], lengths[i][j + 1]);
    }
  }
  const pairs: [number, number][] = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (current[i] === committed[j]) pairs.push([i++, j++]);
    else if (lengths[i + 1][j] >= lengths[i][j + 1]) i++;
    else j++;
  }
  return pairs;
}

export function blockChanges(current: readonly string[], committed: readonly string[]): BlockChange[] {
  // Edits are local: the blocks before the first and after the last change match as they stand.
  let head = 0;
  while (head < current.length && head < committed.length && current[head] === committed[head]) head++;
  let tail = 0;
  while (
    tail < current.length - head &&
    tail < committed.length - head &&
    current[current.length - 1 - tail] === committed[committed.length - 1 - tail]
  )
    tail++;
  const middle = current.slice(head, current.length - tail);
  const middleCommitted = committed.slice(head, committed.length - tail);
  const anchors = [...alignedPairs(middle, middleCommitted), [middle.length, middleCommitted.length] as [number, number]];
  const changes: BlockChange[] = [];
  let from = 0;
  let fromCommitted = 0;
  for (const [at, atCommitted] of anchors) {
    const replaced = middleCommitted.slice(fromCommitted, atCommitted);
    const kind = replaced.length === 0 ? 'added' : 'changed';
    for (let index = from; index < at; index++) changes.push({ index: head + index, kind, committed: replaced.join('\n\n') });
    from = at + 1;
    fromCommitted = atCommitted + 1;
  }
  return changes;
}
