/**
 * Reading a large document so that its first screen can be shown at once.
 *
 * The text is cut into the same pieces as a whole read. `first()` reads the
 * pieces at its start and at its end and stands for everything between with
 * one unread block: its source is the text itself, so the document written at
 * that moment is the file. `next()` then reads the text between in steps, in
 * order or first where `want()` asks, each step replacing part of an unread
 * block; `readAhead()` reads the pieces that hold definitions first. When every piece is read, `revisions()` names the steps that would
 * read differently now that every definition of the file is known (a
 * reference whose definition lies further on, a label that only looked
 * defined) or that met a piece still open where the next step began, and
 * reads them again.
 *
 * Every block carries the same attributes as in a whole read, so the blocks
 * of all steps, each revision applied, are the whole read's blocks.
 */
import type { JsonNode } from '../types';
import { blockHash } from './blockHash';
import { parsePiece, type PieceReadOptions } from './chunkedParse';
import { findCutPoints, lastContentLineEnd } from './cutPoints';
import { mayUseIdentifiers, pieceLabels, scanDefinitionCandidateLines, type PieceLabels } from './definitionLabels';
import type { DefinitionSeeds } from './markdownProcessor';
import { convertPiece, failureText, markdownToDocument, type ConvertedPiece } from './markdownToDocument';
import { messages } from './diagnostics';
import { pieceShapeOf, rememberReadShapes, type PieceShape } from './pieceShape';
import { linkSeparators, readBlockIdentity, sourceIdentity, wholeReadStarts, type FollowingBlock, type ReadBlock } from './separators';
import { sourceSlice, sourceTextOf } from './sourceText';

/** The node type that stands for text not read yet. */
export const UNREAD_SOURCE = 'unreadSource';
/** How an unread block is written: as a source block of this kind, its text as it stands. */
export const UNREAD_MDAST_TYPE = 'unread';
/** The fingerprint every unread block carries: that of the source block it is written as. */
export const UNREAD_SOURCE_HASH = blockHash({ type: 'rawBlock', attrs: { mdastType: UNREAD_MDAST_TYPE } });

/** Sizes in UTF-16 code units; tests shrink them. */
export interface ProgressiveSizes {
  /** Texts shorter than this are read whole by `first()`. */
  readWholeBelow: number;
  /** At least this much is read at the start, and at least `tail` at the end. */
  head: number;
  tail: number;
  /** About this much is read per step. */
  step: number;
  /** Cut into pieces of at least this length. */
  piece: number;
  /**
   * At most this much is read ahead for definitions: a file with definitions
   * all through it is revised at the end instead of read twice.
   */
  readAhead: number;
}

export const PROGRESSIVE_SIZES: ProgressiveSizes = {
  readWholeBelow: 96_000,
  head: 16_000,
  tail: 4_000,
  step: 64_000,
  piece: 2 * 1024,
  readAhead: 256_000,
};

/**
 * Sizes for reading one piece again: cut as any read of the text is cut
 * (pieces are named by where they lie), every definition read first.
 */
export const READ_AGAIN_SIZES: ProgressiveSizes = { ...PROGRESSIVE_SIZES, readWholeBelow: 0, readAhead: Infinity };

/**
 * Blocks in the block document's JSON form. An unread block has the type
 * `UNREAD_SOURCE` and, instead of its source, `readFrom` and `readTo`: the
 * range of the text it stands for (the reader of the page holds the text).
 */
export interface ReadPart {
  blocks: JsonNode[];
  /** Where each block's source starts in the text. */
  starts: number[];
  diagnostics: string[];
}

export interface FirstPart extends ReadPart {
  /** Whether the blocks are the whole document (nothing left unread). */
  complete: boolean;
}

/**
 * Blocks read inside the unread block whose `readFrom` is `from`: they
 * replace it, with an unread block first and last for what is still unread
 * before and after them.
 */
export interface ReadStep extends ReadPart {
  from: number;
}

/** The blocks read from `from` to `to`, read again: they replace the blocks read there before. */
export interface ReadRevision {
  from: number;
  to: number;
  /** How many blocks were read there before: fewer are left when the user changed or removed some. */
  readBefore: number;
  blocks: JsonNode[];
  starts: number[];
}

/** A stretch of the text read into blocks, with what decides whether it must be read again. */
interface ReadRange {
  from: number;
  to: number;
  labels: PieceLabels;
  /** The address each link reference was given, by identifier. */
  used: Map<string, string>;
  first: FollowingBlock;
  /** How many blocks were read. */
  blocks: number;
  /** The labels the parser took as defined. */
  seeds: DefinitionSeeds;
}

interface ReadSpan {
  to: number;
  blocks: ReadBlock[];
  diagnostics: string[];
  range: ReadRange;
}

/** Text not read yet: from a cut to where the next read blocks (or the end) start. */
interface UnreadRegion {
  from: number;
  to: number;
}

export class ProgressiveRead {
  readonly #text: string;
  readonly #sizes: ProgressiveSizes;
  readonly #options: PieceReadOptions;
  readonly #cuts: number[];
  readonly #lineStarts: number[];
  readonly #candidates: DefinitionSeeds;
  /** Where the lines that look like definitions start, and how many of them were read ahead. */
  readonly #candidateLines: number[];
  #readAheadCount = 0;
  #readAheadLeft: number;
  /** What the steps are parsed with: the candidates, then the labels found defined. */
  #seeds: DefinitionSeeds;
  /** The definitions met so far, each with where it was met: the first one in the text counts. */
  readonly #definitions = new Map<string, { address: string; at: number }>();
  /** The labels defined so far, as the parser's seeds name them. */
  readonly #definedLinks = new Set<string>();
  readonly #definedFootnotes = new Set<string>();
  /** The stretches read so far, in no order; with the unread regions they cover the text. */
  readonly #ranges: ReadRange[] = [];
  #unread: UnreadRegion[] = [];
  /**
   * Ends of stretches read without what precedes them, whose last piece ran
   * on to the end (an unclosed fence, say): read again, merged with what
   * follows, once everything is read.
   */
  readonly #openEnds = new Set<number>();
  #wanted: number | null = null;
  /** Whether this reader took over from another: it has not seen every range, so it revises none. */
  #resumed = false;
  readonly #shapes = new Map<string, PieceShape>();

  constructor(text: string, sizes: ProgressiveSizes = PROGRESSIVE_SIZES, options: PieceReadOptions = {}) {
    this.#text = text;
    this.#sizes = sizes;
    this.#options = options;
    const progressive = text.length >= sizes.readWholeBelow;
    this.#cuts = progressive ? findCutPoints(text, sizes.piece) : [];
    this.#lineStarts = progressive ? lineStartsOf(text) : [];
    const { seeds, lines } = scanDefinitionCandidateLines(text);
    this.#candidates = this.#seeds = seeds;
    this.#candidateLines = progressive ? lines : [];
    this.#readAheadLeft = sizes.readAhead;
    rememberReadShapes(this.#shapes);
  }

  /** The blocks at the start and the end, and one unread block between; the whole document when it is short. */
  first(): FirstPart {
    const text = this.#text;
    const tailStart = this.#cutBefore(text.length - this.#sizes.tail);
    if (this.#cuts.length === 0 || tailStart <= this.#sizes.head) return this.#whole();
    // The end first: that is where definitions usually are.
    const tail = this.#readSpan(tailStart, text.length, text.length);
    const head = this.#readSpan(0, this.#sizes.head, tailStart);
    if (head.to >= tailStart) return this.#whole();
    this.#ranges.push(head.range, tail.range);
    const region = { from: head.to, to: tailStart };
    this.#unread = [region];
    const unread = this.#unreadBlock(region.from, region.to);
    linkSeparators(text, head.blocks, this.#identityOfUnread(unread), true);
    linkSeparators(text, [unread], tail.range.first, false);
    linkSeparators(text, tail.blocks, null, false);
    const blocks = [...head.blocks, unread, ...tail.blocks];
    return { ...partOf(blocks, [...head.diagnostics, ...tail.diagnostics]), complete: false };
  }

  /**
   * Takes over from an earlier reader of the same text, whose blocks are
   * shown: only `unread` (each an unread block's `readFrom` and `readTo`) is
   * left to read. `first()` must have been called.
   */
  resume(unread: readonly (readonly [number, number])[]): void {
    this.#resumed = true;
    this.#unread = unread
      .map(([from, readTo]) => ({ from, to: this.#regionEnd(readTo) }))
      .filter((region) => region.from < region.to)
      .sort((a, b) => a.from - b.from);
  }

  /** Reads the text around `offset` next, if it is not read yet. */
  want(offset: number): void {
    this.#wanted = offset;
  }

  /** Whether a place was asked to be read next. */
  get wanted(): boolean {
    return this.#wanted !== null;
  }

  /**
   * Reads ahead, about a step's worth at a time, the pieces that look like
   * they hold definitions, so that the steps after it resolve their references
   * and know which labels are defined, and mostly only the first part is
   * revised at the end. Answers false once there is nothing left to read ahead.
   */
  readAhead(): boolean {
    const lines = this.#candidateLines;
    if (this.#readAheadCount >= lines.length) return false;
    if (this.#readAheadLeft <= 0) {
      // Too many to read ahead: the steps go on with the labels that look defined.
      this.#readAheadCount = lines.length;
      return false;
    }
    let budget = Math.min(this.#sizes.step, this.#readAheadLeft);
    let readTo = 0;
    while (this.#readAheadCount < lines.length && budget > 0) {
      const line = lines[this.#readAheadCount++];
      if (line < readTo) continue;
      const region = this.#unread.find((candidate) => line >= candidate.from && line < candidate.to);
      if (!region) continue;
      const from = Math.max(region.from, this.#cutBefore(line));
      readTo = this.#readSpan(from, line + 1, region.to).to;
      budget -= readTo - from;
      this.#readAheadLeft -= readTo - from;
    }
    if (this.#readAheadCount >= lines.length) {
      this.#seeds = { links: [...this.#definedLinks], footnotes: [...this.#definedFootnotes] };
    }
    return true;
  }

  /** The next step, or null when everything is read. */
  next(): ReadStep | null {
    const region = this.#nextRegion();
    if (!region) return null;
    const text = this.#text;
    const wanted = this.#wanted;
    this.#wanted = null;
    // A wanted place is read from a little before it, so the screen around it fills.
    const start = wanted === null ? region.from : Math.max(region.from, this.#cutBefore(wanted - this.#sizes.step / 4));
    const span = this.#readSpan(start, start + this.#sizes.step, region.to);
    this.#ranges.push(span.range);
    const following = this.#followingAt(region.to);
    const before = start > region.from ? this.#unreadBlock(region.from, start) : null;
    const after = span.to < region.to ? this.#unreadBlock(span.to, region.to) : null;
    if (before) linkSeparators(text, [before], span.range.first, false);
    linkSeparators(text, span.blocks, after ? this.#identityOfUnread(after) : following, false);
    if (after) linkSeparators(text, [after], following, false);
    const rest: UnreadRegion[] = [];
    if (before) rest.push({ from: region.from, to: start });
    if (after) rest.push({ from: span.to, to: region.to });
    this.#unread.splice(this.#unread.indexOf(region), 1, ...rest);
    const blocks = [...(before ? [before] : []), ...span.blocks, ...(after ? [after] : [])];
    return { from: region.from, ...partOf(blocks, span.diagnostics) };
  }

  /**
   * Once every step is read: the ranges that read differently with every
   * definition known, or that were read without the piece before them, read
   * again, the last range first, so that each revision already names the
   * revised blocks after it.
   */
  revisions(): ReadRevision[] {
    if (this.#unread.length > 0 || this.#resumed) return [];
    const defined = this.#definedLinks;
    // Labels whose being defined the parser guessed wrong, per set of seeds a range was parsed with.
    const changed = new Map<DefinitionSeeds, { links: Set<string>; footnotes: Set<string> }>();
    const changedFor = (seeds: DefinitionSeeds) => {
      let found = changed.get(seeds);
      if (!found) {
        found = {
          links: symmetricDifference(new Set(seeds.links), defined),
          footnotes: symmetricDifference(new Set(seeds.footnotes), this.#definedFootnotes),
        };
        changed.set(seeds, found);
      }
      return found;
    };
    const exact: DefinitionSeeds = { links: [...defined], footnotes: [...this.#definedFootnotes] };
    const ranges = this.#mergedAtOpenEnds();
    const revisions: ReadRevision[] = [];
    for (let index = ranges.length - 1; index >= 0; index--) {
      const { range, merged } = ranges[index];
      const guessed = changedFor(range.seeds);
      const stale =
        merged ||
        ((guessed.links.size > 0 || guessed.footnotes.size > 0) && mayUseIdentifiers(range.labels, guessed.links, guessed.footnotes)) ||
        [...range.used].some(([id, address]) => (this.#definitions.get(id)?.address ?? '') !== address);
      if (!stale) continue;
      const span = this.#readSpan(range.from, range.to, range.to, exact);
      const following = index + 1 < ranges.length ? ranges[index + 1].range.first : null;
      linkSeparators(this.#text, span.blocks, following, range.from === 0);
      range.first = span.range.first;
      const { blocks, starts } = partOf(span.blocks, []);
      revisions.push({ from: range.from, to: range.to, readBefore: range.blocks, blocks, starts });
      range.blocks = blocks.length;
    }
    return revisions;
  }

  /**
   * Reads the piece from `from` to `to` again as any read of the text reads
   * it, with every definition of the text known: the blocks that replace the
   * source block it was kept as, with their diagnostics. Null when it runs on
   * past `to` (an unclosed fence, say), so that it cannot replace that block
   * alone. Needs sizes that cut the text whatever its length
   * (`READ_AGAIN_SIZES`).
   */
  readAgain(from: number, to: number): (ReadRevision & { diagnostics: string[] }) | null {
    const text = this.#text;
    this.#unread = [{ from: 0, to: text.length }];
    while (this.readAhead());
    const span = this.#readSpan(from, to, to);
    if (span.to !== to || this.#openEnds.has(to) || span.blocks.length === 0) return null;
    const following = to < text.length ? this.#readSpan(to, to + 1, text.length).range.first : null;
    linkSeparators(text, span.blocks, following, from === 0);
    return { from, to, readBefore: 1, ...partOf(span.blocks, span.diagnostics) };
  }

  /** The ranges in order, those that meet at an open end joined into one. */
  #mergedAtOpenEnds(): { range: ReadRange; merged: boolean }[] {
    const sorted = [...this.#ranges].sort((a, b) => a.from - b.from);
    const result: { range: ReadRange; merged: boolean }[] = [];
    for (const range of sorted) {
      const last = result[result.length - 1];
      if (last && this.#openEnds.has(range.from) && last.range.to === range.from) {
        last.range = {
          ...last.range,
          to: range.to,
          labels: mergedLabels([last.range.labels, range.labels]),
          used: new Map([...last.range.used, ...range.used]),
          blocks: last.range.blocks + range.blocks,
          // Parsed with either: the candidates, the widest guess, make any wrong guess count.
          seeds: this.#candidates,
        };
        last.merged = true;
      } else {
        result.push({ range, merged: false });
      }
    }
    return result;
  }

  #nextRegion(): UnreadRegion | null {
    const wanted = this.#wanted;
    if (wanted !== null) {
      const around = this.#unread.find((region) => wanted >= region.from && wanted < region.to);
      if (around) return around;
      this.#wanted = null;
    }
    return this.#unread[0] ?? null;
  }

  #whole(): FirstPart {
    const { doc, diagnostics } = markdownToDocument(this.#text, { ...this.#options, pieceLength: this.#sizes.piece });
    return { blocks: doc.content, starts: wholeReadStarts(this.#text, doc.content), diagnostics, complete: true };
  }

  /** The last cut at or before `offset`, 0 when there is none. */
  #cutBefore(offset: number): number {
    const index = this.#cutIndexAfter(offset);
    return index === 0 ? 0 : this.#cuts[index - 1];
  }

  /** The index of the first cut after `offset`. */
  #cutIndexAfter(offset: number): number {
    return upperBound(this.#cuts, offset);
  }

  /** Where the region of an unread block whose text ends at `readTo` ends: the next cut, or the end. */
  #regionEnd(readTo: number): number {
    const index = this.#cutIndexAfter(readTo);
    return index < this.#cuts.length ? this.#cuts[index] : this.#text.length;
  }

  /** What starts at `offset`, the start of a range read: its first block; null at the end. */
  #followingAt(offset: number): FollowingBlock | null {
    if (offset >= this.#text.length) return null;
    return this.#ranges.find((range) => range.from === offset)?.first ?? null;
  }

  /**
   * Reads pieces from `from` (a cut) until at least `atLeastTo`, stopping at
   * `limit`; a piece still open at its end takes in the next one, but never
   * past `limit`: a piece still open there is noted and read again with what
   * follows once everything is read. References are resolved with the
   * definitions met so far; the blocks get their sources but no separators yet.
   */
  #readSpan(from: number, atLeastTo: number, limit: number, seeds: DefinitionSeeds = this.#seeds): ReadSpan {
    const text = this.#text;
    const pieces: ConvertedPiece[] = [];
    const labels: PieceLabels[] = [];
    let start = from;
    let cutIndex = this.#cutIndexAfter(from);
    while (start < limit && (start < atLeastTo || pieces.length === 0)) {
      const end = cutIndex < this.#cuts.length ? Math.min(this.#cuts[cutIndex], limit) : limit;
      cutIndex++;
      const source = sourceTextOf(text.slice(start, end));
      const tree = parsePiece(source, start, seeds, this.#options);
      const shape = pieceShapeOf(source.text, tree);
      this.#shapes.set(source.text, shape);
      if (end < limit && !shape.closedAtEnd) continue;
      if (end === limit && limit < text.length && !shape.closedAtEnd) this.#openEnds.add(limit);
      labels.push(pieceLabels(tree, (node) => sourceSlice(source, node)));
      pieces.push(this.#converted(convertPiece({ source, tree, offset: start }), start, end));
      start = end;
    }
    return this.#spanOf(from, start, pieces, labels, seeds);
  }
  /** A piece whose conversion failed is kept as its source, like one the parser took too long on. */
  #converted(piece: ConvertedPiece, start: number, end: number): ConvertedPiece {
    if (!piece.failure) return piece;
    const source = sourceTextOf(this.#text.slice(start, end));
    const kept = convertPiece({ source, tree: parsePiece(source, start, null, { keepAsSource: new Set([`${start}:${end}`]) }), offset: start });
    kept.diagnostics.unshift(...piece.diagnostics, messages.wholeDocumentFailed + failureText(piece.failure.error));
    return kept;
  }

  #spanOf(from: number, to: number, pieces: ConvertedPiece[], labels: PieceLabels[], seeds: DefinitionSeeds): ReadSpan {
    for (const piece of pieces) {
      const at = piece.blocks[0]?.start ?? from;
      for (const [id, address] of piece.definitions) {
        const known = this.#definitions.get(id);
        if (!known || known.at > at) this.#definitions.set(id, { address, at });
      }
    }
    for (const label of labels) {
      for (const id of label.definedLinks) this.#definedLinks.add(id);
      for (const id of label.definedFootnotes) this.#definedFootnotes.add(id);
    }
    const used = new Map<string, string>();
    const blocks: ReadBlock[] = [];
    const diagnostics: string[] = [];
    for (const piece of pieces) {
      diagnostics.push(...piece.diagnostics);
      for (const reference of piece.references) {
        const address = this.#definitions.get(reference.identifier)?.address ?? '';
        reference.resolve(address);
        used.set(reference.identifier, address);
      }
      blocks.push(...piece.blocks);
    }
    for (const block of blocks) {
      const source = this.#text.slice(block.start, block.end);
      block.node.attrs = { ...block.node.attrs, source, sourceHash: blockHash(block.node) };
    }
    const first = blocks.length > 0 ? { start: blocks[0].start, identity: readBlockIdentity(blocks[0]) } : { start: to, identity: '' };
    return { to, blocks, diagnostics, range: { from, to, labels: mergedLabels(labels), used, first, blocks: blocks.length, seeds } };
  }

  /** The unread block for the text from `from` to `to`, its trailing blank lines aside. */
  #unreadBlock(from: number, to: number): ReadBlock {
    const end = from + lastContentLineEnd(this.#text.slice(from, to));
    const lines = upperBound(this.#lineStarts, end - 1) - upperBound(this.#lineStarts, from) + 1;
    const node: JsonNode = {
      type: UNREAD_SOURCE,
      attrs: { readFrom: from, readTo: end, lines, sourceHash: UNREAD_SOURCE_HASH },
    };
    return { node, start: from, end };
  }

  #identityOfUnread(unread: ReadBlock): FollowingBlock {
    return { start: unread.start, identity: sourceIdentity(UNREAD_SOURCE_HASH, unread.end - unread.start) };
  }
}

function partOf(blocks: ReadBlock[], diagnostics: string[]): ReadPart {
  return { blocks: blocks.map((block) => block.node), starts: blocks.map((block) => block.start), diagnostics };
}

/** Where each line after the first starts. */
function lineStartsOf(text: string): number[] {
  const starts: number[] = [];
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  return starts;
}

/** The number of entries of the sorted `list` at or below `value`. */
function upperBound(list: readonly number[], value: number): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (list[middle] <= value) low = middle + 1;
    else high = middle;
  }
  return low;
}

function mergedLabels(list: PieceLabels[]): PieceLabels {
  const merged: PieceLabels = { definedLinks: [], definedFootnotes: [], usedLinks: [], usedFootnotes: [], dependsOnAnyLabel: false };
  for (const labels of list) {
    merged.definedLinks.push(...labels.definedLinks);
    merged.definedFootnotes.push(...labels.definedFootnotes);
    merged.usedLinks.push(...labels.usedLinks);
    merged.usedFootnotes.push(...labels.usedFootnotes);
    merged.dependsOnAnyLabel ||= labels.dependsOnAnyLabel;
  }
  return merged;
}

function symmetricDifference(a: ReadonlySet<string>, b: ReadonlySet<string>): Set<string> {
  const difference = new Set<string>();
  for (const id of a) if (!b.has(id)) difference.add(id);
  for (const id of b) if (!a.has(id)) difference.add(id);
  return difference;
}
