/**
 * Which top-level blocks of a document differ from the same file as last
 * committed. Blocks are compared by their exact Markdown text: a block the
 * writer kept byte for byte compares equal to its committed self, so only the
 * blocks a user (or another program) changed are found.
 */

export interface BlockChange {
  /** The block's place among the current blocks; for `removed`, the block the removed ones stood before (the count of blocks at the end). */
  index: number;
  /**
   * `added` when the commit holds nothing in its place, `changed` when it
   * held other blocks there, `removed` when committed blocks are gone from
   * before this (otherwise unchanged) block.
   */
  kind: 'added' | 'changed' | 'removed';
  /** The committed blocks this block's run stands in place of (or that are gone), joined by a blank line. */
  committed: string;
}

/** Beyond this many blocks added and removed between two texts, the middle is not aligned block by block, only marked as a whole. */
export const MAX_EDITS = 2000;

/** Each distinct text as a small number, so that blocks compare in one step. */
function numbered(current: readonly string[], committed: readonly string[]): [Int32Array, Int32Array] {
  const numbers = new Map<string, number>();
  const number = (text: string) => {
    let found = numbers.get(text);
    if (found === undefined) numbers.set(text, (found = numbers.size));
    return found;
  };
  return [Int32Array.from(current, number), Int32Array.from(committed, number)];
}

/**
 * Pairs of equal blocks, in order, between the two lists: a shortest edit
 * script found by the greedy diagonal search, whose cost grows with the
 * number of edits rather than with the square of the length. Null when
 * the lists differ by more than `MAX_EDITS` blocks.
 */
function alignedPairs(currentTexts: readonly string[], committedTexts: readonly string[]): [number, number][] | null {
  if (currentTexts.length === 0 || committedTexts.length === 0) return [];
  const [a, b] = numbered(currentTexts, committedTexts);
  const n = a.length;
  const m = b.length;
  const limit = Math.min(n + m, MAX_EDITS);
  const centre = limit + 1;
  // furthest[k + centre]: the furthest current index reached on diagonal k (= x - y).
  const furthest = new Int32Array(2 * limit + 3);
  // After each round d, the furthest points of diagonals -d..d, to walk back from the end.
  const rounds: Int32Array[] = [];
  for (let d = 0; d <= limit; d++) {
    for (let k = -d; k <= d; k += 2) {
      const down = k === -d || (k !== d && furthest[centre + k - 1] < furthest[centre + k + 1]);
      let x = down ? furthest[centre + k + 1] : furthest[centre + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x++;
        y++;
      }
      furthest[centre + k] = x;
      if (x >= n && y >= m) {
        rounds.push(furthest.slice(centre - d, centre + d + 1));
        return walkBack(rounds, n, m);
      }
    }
    rounds.push(furthest.slice(centre - d, centre + d + 1));
  }
  return null;
}

/** The equal pairs along the path the rounds found, from (0, 0) to (n, m). */
function walkBack(rounds: readonly Int32Array[], n: number, m: number): [number, number][] {
  const pairs: [number, number][] = [];
  let x = n;
  let y = m;
  for (let d = rounds.length - 1; d >= 0; d--) {
    const k = x - y;
    let startX = 0;
    let startY = 0;
    if (d > 0) {
      const before = rounds[d - 1];
      const at = (diagonal: number) => before[diagonal + d - 1];
      const previousK = k === -d || (k !== d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
      const previousX = at(previousK);
      const previousY = previousX - previousK;
      // The edit of round d leads from the previous point onto diagonal k.
      startX = previousK === k + 1 ? previousX : previousX + 1;
      startY = startX - k;
      while (x > startX && y > startY) pairs.push([--x, --y]);
      x = previousX;
      y = previousY;
    } else {
      while (x > startX && y > startY) pairs.push([--x, --y]);
    }
  }
  return pairs.reverse();
}

/**
 * The pairs of equal blocks of two lists, in order, along a shortest edit
 * script; null when the lists differ by more than `MAX_EDITS` blocks.
 */
export function alignBlocks(a: readonly string[], b: readonly string[]): [number, number][] | null {
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  const middle = alignedPairs(a.slice(head, a.length - tail), b.slice(head, b.length - tail));
  if (middle === null) return null;
  const pairs: [number, number][] = [];
  for (let index = 0; index < head; index++) pairs.push([index, index]);
  for (const [x, y] of middle) pairs.push([head + x, head + y]);
  for (let index = tail; index > 0; index--) pairs.push([a.length - index, b.length - index]);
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
  const anchors = [...(alignedPairs(middle, middleCommitted) ?? []), [middle.length, middleCommitted.length] as [number, number]];
  const changes: BlockChange[] = [];
  let from = 0;
  let fromCommitted = 0;
  for (const [at, atCommitted] of anchors) {
    const replaced = middleCommitted.slice(fromCommitted, atCommitted).join('\n\n');
    if (from === at && atCommitted > fromCommitted) changes.push({ index: head + at, kind: 'removed', committed: replaced });
    const kind = atCommitted === fromCommitted ? 'added' : 'changed';
    for (let index = from; index < at; index++) changes.push({ index: head + index, kind, committed: replaced });
    from = at + 1;
    fromCommitted = atCommitted + 1;
  }
  return changes;
}
