// Reformatting: every top-level block written anew in the fixed style, as if
// the user had just made it, and the blocks joined by one blank line. Only on
// request: opening and saving write untouched blocks as their stored source.
//
// A rewrite must not change what the file says. The reformatted text is read
// back and each block compared with the one it came from, and the syntax of
// each rewritten block with that of its old text (the editor's blocks do not
// hold everything Markdown can say, a link's title for one); a block that
// would read back as something else (or fuse with a neighbour) keeps its own
// text, and the comparison runs again until every block reads back as itself.
import { blockHash } from '../read/blockHash';
import { KEPT_SOURCE_TYPE } from '../read/chunkedParse';
import { markdownToDocument } from '../read/markdownToDocument';
import { parseMarkdownPiece } from '../read/markdownProcessor';
import { PLACEMENT_ATTRIBUTES, STORED_SOURCE_ATTRIBUTES, type JsonNode } from '../types';
import { writeBlockPieces } from './documentToMarkdown';
import { joinedSegments } from './joinMarkdownPieces';
import { type MarkdownPiece, writeBlockPiece } from './markdownPiece';
import { type JsonObject, isJsonObject } from './nodeAccess';

/** One top-level block the reformatting changes. */
export interface ReformattedBlock {
  /** Its index among the blocks given. */
  readonly index: number;
  /** Its Markdown now and after, line feeds for line endings, none at the end. */
  readonly before: string;
  readonly after: string;
  /** Whether only the blank lines around it change. */
  readonly spacingOnly: boolean;
  /** The block as read from the reformatted text, with the source attributes that write it there. */
  readonly block: JsonNode;
}

export interface Reformatting {
  /** The file as the blocks write it now. */
  readonly original: string;
  /** The file reformatted; `original` when nothing changes. */
  readonly text: string;
  /** The blocks that change, in order. */
  readonly changed: readonly ReformattedBlock[];
  /**
   * Whether nothing was tried because part of the file is a source block the
   * reader gave up on as too slow to parse: reading the text back would
   * stall on it again.
   */
  readonly refused: boolean;
}


/**
 * The reformatting of a document's top-level blocks (as the writer takes
 * them): which blocks change, how, and the whole file after. Source blocks
 * (raw HTML, front matter, definitions, anything kept as source) keep their
 * text; only the blank lines around them become the fixed ones. Applying it
 * means putting each changed block's `block` in place of the block at its
 * `index`: the document then writes `text`.
 */
export function reformatBlocks(blocks: readonly unknown[]): Reformatting {
  const originalPieces = writeBlockPieces(blocks);
  const originalSegments = joinedSegments(originalPieces);
  const original = originalSegments.join('');
  const unchanged: Reformatting = { original, text: original, changed: [], refused: false };
  if (blocks.some(isSlowSource)) return { ...unchanged, refused: true };
  const lineEnd = originalPieces.find((piece) => piece.text !== '' && piece.lineEnd !== null)?.lineEnd ?? '\n';
  const keptAsSource = new Set<number>();
  blocks.forEach((block, index) => {
    if (isJsonObject(block) && block.type === 'rawBlock') keptAsSource.add(index);
  });
  const syntaxCompared = new Map<string, boolean>();
  for (;;) {
    const pieces = fixedPieces(blocks, keptAsSource, originalPieces, lineEnd);
    // What the editor's blocks leave out (a link's title, say) shows only in
    // the syntax; a block alone is cheaper to compare than the text read again.
    const unlike = pieces.flatMap((piece, index) =>
      keptAsSource.has(index) || saysTheSame(originalPieces[index].text, piece.text, syntaxCompared) ? [] : [index],
    );
    if (unlike.length > 0) {
      unlike.forEach((index) => keptAsSource.add(index));
      continue;
    }
    const segments = joinedSegments(pieces);
    const text = segments.join('');
    const reading = readBack(blocks, originalPieces, pieces, text);
    if ('misread' in reading) {
      const fresh = reading.misread.filter((index) => !keptAsSource.has(index));
      // Every block that misreads already keeps its text: nothing safe is left to do.
      if (fresh.length === 0) return unchanged;
      fresh.forEach((index) => keptAsSource.add(index));
      continue;
    }
    if (text === original) return unchanged;
    const changedOnly = changedBlocks(reading, (index) => segments[index] !== originalSegments[index], originalPieces, pieces);
    if (writesText(blocks, changedOnly, text)) return { ...unchanged, text, changed: changedOnly };
    // The blocks left in place would not join as the text does: all of them are taken from it.
    return { ...unchanged, text, changed: changedBlocks(reading, () => true, originalPieces, pieces) };
  }
}

function changedBlocks(
  reading: { read: JsonNode[]; present: number[] },
  changes: (index: number) => boolean,
  originalPieces: readonly MarkdownPiece[],
  pieces: readonly MarkdownPiece[],
): ReformattedBlock[] {
  const changed: ReformattedBlock[] = [];
  reading.present.forEach((index, at) => {
    if (!changes(index)) return;
    const before = withLineFeeds(originalPieces[index].text);
    const after = withLineFeeds(pieces[index].text);
    changed.push({ index, before, after, spacingOnly: before === after, block: reading.read[at] });
  });
  return changed;
}

/** Whether the blocks with the changed ones put in place write `text`. */
function writesText(blocks: readonly unknown[], changed: readonly ReformattedBlock[], text: string): boolean {
  const next = [...blocks];
  for (const { index, block } of changed) next[index] = block;
  return joinedSegments(writeBlockPieces(next)).join('') === text;
}

/**
 * Each block's piece in the fixed style: written anew, or its stored text for
 * the blocks kept as source; no block remembers its neighbours, so every two
 * are joined by one blank line and the file ends with one line ending, all in
 * the file's line ending.
 */
function fixedPieces(
  blocks: readonly unknown[],
  keptAsSource: ReadonlySet<number>,
  originalPieces: readonly MarkdownPiece[],
  lineEnd: string,
): MarkdownPiece[] {
  let previous: MarkdownPiece | null = null;
  return blocks.map((block, index) => {
    const dropped = keptAsSource.has(index) ? PLACEMENT_ATTRIBUTES : [...STORED_SOURCE_ATTRIBUTES, ...PLACEMENT_ATTRIBUTES];
    const written = writeBlockPiece(isJsonObject(block) ? withoutAttributes(block, dropped) : block, previous);
    // Written anew, a block keeps the line ending its own source used, as it would after an edit.
    const piece: MarkdownPiece = { ...written, lineEnd, ownLineEnd: written.ownLineEnd ?? originalPieces[index].ownLineEnd };
    if (piece.text !== '') previous = piece;
    return piece;
  });
}

function isSlowSource(block: unknown): boolean {
  return isJsonObject(block) && block.type === 'rawBlock' && isJsonObject(block.attrs) && block.attrs.mdastType === KEPT_SOURCE_TYPE;
}

function withoutAttributes(block: JsonObject, names: readonly string[]): JsonObject {
  if (!isJsonObject(block.attrs)) return block;
  const attrs: JsonObject = { ...block.attrs };
  for (const name of names) delete attrs[name];
  return { ...block, attrs };
}

type ReadBack = { read: JsonNode[]; present: number[] } | { misread: number[] };

/**
 * The blocks read from `text`, when each is the block it was written from;
 * else the indices of the blocks that did not come back as themselves.
 */
function readBack(blocks: readonly unknown[], originalPieces: readonly MarkdownPiece[], pieces: readonly MarkdownPiece[], text: string): ReadBack {
  const present: number[] = [];
  const vanished: number[] = [];
  pieces.forEach((piece, index) => {
    if (piece.text !== '') present.push(index);
    else if (originalPieces[index].text !== '') vanished.push(index);
  });
  if (vanished.length > 0) return { misread: vanished };
  if (present.length === 0) return { read: [], present };
  const read = markdownToDocument(text).doc.content;
  const same = (at: number, readAt: number) => sameBlock(blocks[present[at]], read[readAt]);
  const misread: number[] = [];
  if (read.length === present.length) {
    present.forEach((index, at) => {
      if (!same(at, at)) misread.push(index);
    });
    return misread.length > 0 ? { misread } : { read, present };
  }
  // Blocks fused or split: past the first difference the two lists no longer
  // line up, so only the first difference from each end is sure to be one.
  let front = 0;
  while (front < present.length && front < read.length && same(front, front)) front += 1;
  let back = 0;
  while (back < present.length && back < read.length && same(present.length - 1 - back, read.length - 1 - back)) back += 1;
  misread.push(present[Math.min(front, present.length - 1)]);
  misread.push(present[Math.max(0, present.length - 1 - back)]);
  return { misread };
}

/** Whether two texts say the same in Markdown, however each spells it: their syntax trees without positions. */
function saysTheSame(before: string, after: string, known: Map<string, boolean>): boolean {
  if (before === after) return true;
  const key = `${before}\u0000${after}`;
  let same = known.get(key);
  if (same === undefined) {
    try {
      same = syntaxOf(before) === syntaxOf(after);
    } catch {
      same = false;
    }
    known.set(key, same);
  }
  return same;
}

function syntaxOf(text: string): string {
  return JSON.stringify(parseMarkdownPiece(text), (key, value) => (key === 'position' ? undefined : value));
}

// A source block's fingerprint holds only its kind: its text is compared too.
function sameBlock(block: unknown, read: JsonNode): boolean {
  try {
    const node = block as JsonNode;
    if (node.type === 'rawBlock' && read.type === 'rawBlock' && node.attrs?.source !== read.attrs?.source) return false;
    return blockHash(node) === blockHash(read);
  } catch {
    return false;
  }
}

function withLineFeeds(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}
