/**
 * The merge plan of a file another program changed, read with the codec so
 * that blocks are what the editor shows as blocks. Meant for the document
 * worker: both texts are parsed whole.
 */
import type { JsonNode } from '../types';
import { readBlocks } from './fileChanges';
import { planOutsideMerge, type MergePlan } from './outsideMerge';

/**
 * How to bring `disk` (the file now) into the editor's blocks `current`
 * (the writer's text of each), given `base`, the file as the editor last read
 * or wrote it; null when the texts are too far apart to align block by block.
 */
export function planFileMerge(base: string, disk: string, current: readonly string[]): MergePlan<JsonNode> | null {
  return planOutsideMerge(readBlocks(base).texts, current, readBlocks(disk));
}
