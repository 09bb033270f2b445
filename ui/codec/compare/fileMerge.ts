/**
 * The merge plan of a file another program changed, read with the codec so
 * that blocks are what the editor shows as blocks. Meant for the document
 * worker: both texts are parsed whole.
 */
import { PLACEMENT_ATTRIBUTES, STORED_SOURCE_ATTRIBUTES, type JsonNode } from '../types';
import { readBlocks, type ReadBlocks } from './fileChanges';
import { planOutsideMerge, type MergePlan } from './outsideMerge';

// Reading a large file whole takes a second or more. The file as another
// program left it is the base of the next merge with unsaved edits, so the
// last two readings are kept.
const recent: { text: string; read: ReadBlocks }[] = [];

function readCached(text: string): ReadBlocks {
  const found = recent.find((entry) => entry.text === text);
  if (found) return found.read;
  const read = readBlocks(text);
  recent.unshift({ text, read });
  recent.length = Math.min(recent.length, 2);
  return read;
}

/**
 * How to bring `disk` (the file now) into the editor's blocks `current`
 * (the writer's text of each), given `base`, the file as the editor last read
 * or wrote it (null when the editor holds no edits of its own: its blocks are
 * the base); null when the texts are too far apart to align block by block.
 */
export function planFileMerge(base: string | null, disk: string, current: readonly string[]): MergePlan<JsonNode> | null {
  const plan = planOutsideMerge(base === null ? current : readCached(base).texts, current, readCached(disk));
  // A kept block needs only its stored source and surroundings: the page
  // then reads a plan the size of the change, not of the document.
  if (plan) plan.kept = plan.kept.map(({ index, block }) => ({ index, block: { type: block.type, attrs: sourceAttributes(block) } }));
  return plan;
}

/** The attributes in which a top-level block keeps its source and what lay around it in the file. */
export const SOURCE_KEYS = [...STORED_SOURCE_ATTRIBUTES, ...PLACEMENT_ATTRIBUTES];

function sourceAttributes(block: JsonNode): Record<string, unknown> {
  const attrs: Record<string, unknown> = {};
  for (const key of SOURCE_KEYS) if (block.attrs?.[key] !== undefined) attrs[key] = block.attrs[key];
  return attrs;
}
