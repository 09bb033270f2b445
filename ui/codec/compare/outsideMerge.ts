/**
 * Merging what another program wrote to the open file into the editor's
 * document, block by block. Three lists of block texts are compared: the
 * file as the editor last read or wrote it (the base), the editor's blocks
 * now (mine) and the file now (theirs). A place only the other program
 * changed takes its blocks; a place only the user changed keeps the user's;
 * where both changed the same base blocks differently, the place is a
 * conflict and the user chooses. Blocks are compared by the writer's exact
 * text, so an untouched block is equal to itself byte for byte.
 */
import { alignBlocks } from './blockChanges';

/** A place in the current blocks: `[from, to)` gives way to `blocks`. */
export interface MergeEdit<Block> {
  from: number;
  to: number;
  blocks: Block[];
  /** Both sides changed this place: the edit applies only when the file's version is chosen. */
  conflict: boolean;
}

/** A current block both sides left alone, with the same block as the file now holds it. */
export interface KeptBlock<Block> {
  index: number;
  block: Block;
}

/** The two versions of a place both sides changed, each as its blocks' texts joined by a blank line. */
export interface MergeConflict {
  mine: string;
  theirs: string;
}

export interface MergePlan<Block> {
  /** In order of place, none overlapping. */
  edits: MergeEdit<Block>[];
  kept: KeptBlock<Block>[];
  conflicts: MergeConflict[];
}

/** A side's change: base blocks `[from, to)` became that side's blocks `[sideFrom, sideTo)`. */
interface Hunk {
  mine: boolean;
  from: number;
  to: number;
  sideFrom: number;
  sideTo: number;
}

/**
 * The plan that brings the other program's changes into `mine`; null when a
 * list differs from the base by too many blocks to align. `theirs.blocks`
 * are what the edits put in, one for each of `theirs.texts`.
 */
export function planOutsideMerge<Block>(
  base: readonly string[],
  mine: readonly string[],
  theirs: { texts: readonly string[]; blocks: readonly Block[] },
): MergePlan<Block> | null {
  const minePairs = alignBlocks(base, mine);
  const theirPairs = alignBlocks(base, theirs.texts);
  if (!minePairs || !theirPairs) return null;
  const mineOf = sideIndex(minePairs, base.length);
  const theirsOf = sideIndex(theirPairs, base.length);
  const hunks = [...hunksOf(minePairs, base.length, mine.length, true), ...hunksOf(theirPairs, base.length, theirs.texts.length, false)];
  const plan: MergePlan<Block> = { edits: [], kept: [], conflicts: [] };
  for (const cluster of clusters(hunks)) {
    if (cluster.every((hunk) => hunk.mine)) continue;
    if (cluster.length === 1) {
      const hunk = cluster[0];
      const [from, to] = placeInMine(hunk, mineOf, mine.length);
      plan.edits.push({ from, to, blocks: theirs.blocks.slice(hunk.sideFrom, hunk.sideTo), conflict: false });
      continue;
    }
    const [from, to] = spanOf(cluster, true, mineOf);
    const [theirFrom, theirTo] = spanOf(cluster, false, theirsOf);
    const mineText = mine.slice(from, to).join('\n\n');
    const theirText = theirs.texts.slice(theirFrom, theirTo).join('\n\n');
    // Both sides made the same change: the editor already holds it.
    if (mineText === theirText) continue;
    plan.edits.push({ from, to, blocks: theirs.blocks.slice(theirFrom, theirTo), conflict: true });
    plan.conflicts.push({ mine: mineText, theirs: theirText });
  }
  base.forEach((_, index) => {
    if (mineOf[index] >= 0 && theirsOf[index] >= 0) plan.kept.push({ index: mineOf[index], block: theirs.blocks[theirsOf[index]] });
  });
  return plan;
}

/** For each base block, the side's block equal to it, or -1 where the side changed it. */
function sideIndex(pairs: readonly [number, number][], length: number): Int32Array {
  const index = new Int32Array(length).fill(-1);
  for (const [baseIndex, sideIndex] of pairs) index[baseIndex] = sideIndex;
  return index;
}

function hunksOf(pairs: readonly [number, number][], baseLength: number, sideLength: number, mine: boolean): Hunk[] {
  const hunks: Hunk[] = [];
  let from = 0;
  let sideFrom = 0;
  for (const [to, sideTo] of [...pairs, [baseLength, sideLength] as const]) {
    if (to > from || sideTo > sideFrom) hunks.push({ mine, from, to, sideFrom, sideTo });
    from = to + 1;
    sideFrom = sideTo + 1;
  }
  return hunks;
}

/**
 * Whether two changes touch the same base blocks. Changes of neighbouring
 * blocks do not; two insertions at the same place do, as nothing says which
 * comes first.
 */
function overlaps(a: Hunk, b: Hunk): boolean {
  const aInserts = a.from === a.to;
  const bInserts = b.from === b.to;
  if (aInserts && bInserts) return a.from === b.from;
  if (aInserts) return b.from < a.from && a.from < b.to;
  if (bInserts) return a.from < b.from && b.from < a.to;
  return Math.max(a.from, b.from) < Math.min(a.to, b.to);
}

/** The changes grouped so that each group overlaps no other; a group holds both sides only where they overlap. */
function clusters(hunks: Hunk[]): Hunk[][] {
  hunks.sort((a, b) => a.from - b.from || a.to - b.to);
  const groups: Hunk[][] = [];
  for (const hunk of hunks) {
    const last = groups[groups.length - 1];
    if (last?.some((member) => overlaps(member, hunk))) last.push(hunk);
    else groups.push([hunk]);
  }
  return groups;
}

/** Where the other program's change `hunk`, which overlaps none of the user's, lies among the current blocks. */
function placeInMine(hunk: Hunk, mineOf: Int32Array, mineLength: number): [number, number] {
  if (hunk.to > hunk.from) return [mineOf[hunk.from], mineOf[hunk.to - 1] + 1];
  const at = hunk.from;
  // An insertion goes after the base block before it, else before the one after it.
  if (at > 0 && mineOf[at - 1] >= 0) return [mineOf[at - 1] + 1, mineOf[at - 1] + 1];
  if (at < mineOf.length && mineOf[at] >= 0) return [mineOf[at], mineOf[at]];
  const place = at === 0 ? 0 : mineLength;
  return [place, place];
}

/** The blocks of one side that a group of changes covers: the side's own changes and its base blocks in the group's range. */
function spanOf(cluster: readonly Hunk[], mine: boolean, sideOf: Int32Array): [number, number] {
  let from = Infinity;
  let to = -Infinity;
  const cover = (start: number, end: number) => {
    from = Math.min(from, start);
    to = Math.max(to, end);
  };
  for (const hunk of cluster) if (hunk.mine === mine) cover(hunk.sideFrom, hunk.sideTo);
  const start = Math.min(...cluster.map((hunk) => hunk.from));
  const end = Math.max(...cluster.map((hunk) => hunk.to));
  for (let index = start; index < end; index++) if (sideOf[index] >= 0) cover(sideOf[index], sideOf[index] + 1);
  return [from, to];
}
