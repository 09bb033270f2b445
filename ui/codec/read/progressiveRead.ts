/**
 * Reading a large document so that its first screen can be shown at once.
 *
 * The text is cut into the same pieces as a whole read. `first()` reads the
 * pieces at its start and at its end and stands for everything between with
 * one unread block: its source is the text itself, so the document written at
 * that moment is the file. `next()` then reads the text between in steps, in
 * order, each step replacing the start of the unread block. When every piece
 * is read, `revisions()` names the steps that would read differently now that
 * every definition of the file is known (a reference whose definition lies
 * further on, a label that only looked defined) and reads them again.
 *
 * Every block carries the same attributes as in a whole read, so the blocks
 * of all steps, each revision applied, are the whole read's blocks.
 */
import type { JsonNode } from '../types';
import { blockHash } from './blockHash';
import { parsePiece, type PieceReadOptions } from './chunkedParse';
import { findCutPoints, lastContentLineEnd } from './cutPoints';
import { mayUseIdentifiers, pieceLabels, scanDefinitionCandidates, type PieceLabels } from './definitionLabels';
import type { DefinitionSeeds } from './markdownProcessor';
import { convertPiece, failureText, markdownToDocument, type ConvertedPiece } from './markdownToDocument';
import { messages } from './diagnostics';
import { pieceShapeOf, rememberReadShapes, type PieceShape } from './pieceShape';
import { linkSeparators, readBlockIdentity, sourceIdentity, type FollowingBlock, type ReadBlock } from './separators';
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
}

export const PROGRESSIVE_SIZES: ProgressiveSizes = {
  readWholeBelow: 96_000,
  head: 16_000,
  tail: 4_000,
  step: 64_000,
  piece: 2 * 1024,
};

/**
 * Blocks in the block document's JSON form. An unread block has the type
 * `UNREAD_SOURCE` and, instead of its source, `readFrom` and `readTo`: the
 * range of the text it stands for (the reader of the page holds the text).
 */
export interface ReadPart {
  blocks: JsonNode[];
  /** Where each block's source starts in the text (empty for a whole read, which is never revised). */
  starts: number[];
  diagnostics: string[];
}

export interface FirstPart extends ReadPart {
  /** Whether the blocks are the whole document (nothing left unread). */
  complete: boolean;
}

export interface ReadStep extends ReadPart {
  /** The `readFrom` of the unread block whose start these blocks replace. */
  from: number;
  /**
   * The step read on into the blocks read at the end (the piece before them
   * was still open at its end): they are replaced too.
   */
  throughEnd: boolean;
}

/** The blocks read from `from` to `to`, read again: they replace the blocks read there before. */
export interface ReadRevision {
  from: number;
  to: number;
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
}

interface ReadSpan {
  to: number;
  blocks: ReadBlock[];
  diagnostics: string[];
  range: ReadRange;
}

export class ProgressiveRead {
  readonly #text: string;
  readonly #sizes: ProgressiveSizes;
  readonly #options: PieceReadOptions;
  readonly #cuts: number[];
  readonly #candidates: DefinitionSeeds;
  /** The definitions met so far, each with where it was met: the first one in the text counts. */
  readonly #definitions = new Map<string, { address: string; at: number }>();
  /** The labels defined so far, as the parser's seeds name them. */
  readonly #definedLinks = new Set<string>();
  readonly #definedFootnotes = new Set<string>();
  readonly #ranges: ReadRange[] = [];
  readonly #shapes = new Map<string, PieceShape>();
  /** Where the unread text starts and where the blocks read at the end start. */
  #cursor = 0;
  #tailStart = 0;
  #tailFirst: FollowingBlock | null = null;

  constructor(text: string, sizes: ProgressiveSizes = PROGRESSIVE_SIZES, options: PieceReadOptions = {}) {
    this.#text = text;
    this.#sizes = sizes;
    this.#options = options;
    this.#cuts = text.length < sizes.readWholeBelow ? [] : findCutPoints(text, sizes.piece);
    this.#candidates = scanDefinitionCandidates(text);
    rememberReadShapes(this.#shapes);
  }

  /** The blocks at the start and the end, and one unread block between; the whole document when it is short. */
  first(): FirstPart {
    const text = this.#text;
    const tailStart = this.#cutBefore(text.length - this.#sizes.tail);
    if (this.#cuts.length === 0 || tailStart <= this.#sizes.head) return this.#whole();
    const head = this.#readSpan(0, this.#sizes.head, tailStart);
    if (head.to >= tailStart) return this.#whole();
    const tail = this.#readSpan(tailStart, text.length, text.length);
    this.#cursor = head.to;
    this.#tailStart = tailStart;
    this.#tailFirst = tail.range.first;
    const unread = this.#unreadBlock(head.to);
    linkSeparators(text, head.blocks, this.#followingOf(unread), true);
    linkSeparators(text, [unread], this.#tailFirst, false);
    linkSeparators(text, tail.blocks, null, false);
    this.#ranges.push(head.range, tail.range);
    const blocks = [...head.blocks, unread, ...tail.blocks];
    return { ...partOf(blocks, [...head.diagnostics, ...tail.diagnostics]), complete: false };
  }

  /**
   * Goes on from `from` (where an earlier reader of the same text left off,
   * its blocks already shown): `first()` must have been called.
   */
  skipTo(from: number): void {
    if (from > this.#cursor && from <= this.#tailStart) this.#cursor = from;
  }

  /** The next step, or null when everything is read. */
  next(): ReadStep | null {
    const text = this.#text;
    const from = this.#cursor;
    if (from >= this.#tailStart) return null;
    let span = this.#readSpan(from, from + this.#sizes.step, this.#tailStart);
    const throughEnd = span.to > this.#tailStart;
    if (throughEnd) {
      // The piece before the end's blocks was still open: read on to the end
      // of the text, as a whole read would have.
      span = this.#readSpan(from, text.length, text.length);
      const tail = this.#ranges.findIndex((range) => range.from === this.#tailStart);
      if (tail >= 0) this.#ranges.splice(tail, 1);
      this.#cursor = this.#tailStart = text.length;
      linkSeparators(text, span.blocks, null, from === 0);
      this.#ranges.push(span.range);
      return { from, ...partOf(span.blocks, span.diagnostics), throughEnd };
    }
    this.#cursor = span.to;
    const rest = span.to < this.#tailStart ? this.#unreadBlock(span.to) : null;
    const following = rest ? this.#followingOf(rest) : this.#tailFirst;
    linkSeparators(text, span.blocks, following, false);
    if (rest) linkSeparators(text, [rest], this.#tailFirst, false);
    this.#ranges.push(span.range);
    return { from, ...partOf(rest ? [...span.blocks, rest] : span.blocks, span.diagnostics), throughEnd };
  }

  /**
   * Once every step is read: the ranges that read differently with every
   * definition known, read again, the last range first, so that each revision
   * already names the revised blocks after it.
   */
  revisions(): ReadRevision[] {
    if (this.#cursor < this.#tailStart) return [];
    const defined = this.#definedLinks;
    const candidates = new Set(this.#candidates.links);
    const footnoteCandidates = new Set(this.#candidates.footnotes);
    const changedLinks = symmetricDifference(candidates, defined);
    const changedFootnotes = symmetricDifference(footnoteCandidates, this.#definedFootnotes);
    const exact: DefinitionSeeds = { links: [...defined], footnotes: [...this.#definedFootnotes] };
    const ranges = [...this.#ranges].sort((a, b) => a.from - b.from);
    const revisions: ReadRevision[] = [];
    for (let index = ranges.length - 1; index >= 0; index--) {
      const range = ranges[index];
      const stale =
        mayUseIdentifiers(range.labels, changedLinks, changedFootnotes) ||
        [...range.used].some(([id, address]) => (this.#definitions.get(id)?.address ?? '') !== address);
      if (!stale) continue;
      const span = this.#readSpan(range.from, range.to, range.to, exact);
      const following = index + 1 < ranges.length ? ranges[index + 1].first : null;
      linkSeparators(this.#text, span.blocks, following, range.from === 0);
      range.first = span.range.first;
      const { blocks, starts } = partOf(span.blocks, []);
      revisions.push({ from: range.from, to: range.to, blocks, starts });
    }
    return revisions;
  }

  #whole(): FirstPart {
    this.#cursor = this.#tailStart = this.#text.length;
    const { doc, diagnostics } = markdownToDocument(this.#text, { ...this.#options, pieceLength: this.#sizes.piece });
    return { blocks: doc.content, starts: [], diagnostics, complete: true };
  }

  /** The last cut at or before `offset`, 0 when there is none. */
  #cutBefore(offset: number): number {
    let low = 0;
    let high = this.#cuts.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.#cuts[middle] <= offset) low = middle + 1;
      else high = middle;
    }
    return low === 0 ? 0 : this.#cuts[low - 1];
  }

  /** The index of the first cut after `offset`. */
  #cutIndexAfter(offset: number): number {
    let low = 0;
    let high = this.#cuts.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.#cuts[middle] <= offset) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  /**
   * Reads pieces from `from` (a cut) until at least `atLeastTo`, stopping at
   * `limit`; a piece still open at its end takes in the next one, so the span
   * may end past `limit`. References are resolved with the definitions met
   * so far; the blocks get their sources but no separators yet.
   */
  #readSpan(from: number, atLeastTo: number, limit: number, seeds: DefinitionSeeds = this.#candidates): ReadSpan {
    const text = this.#text;
    const pieces: ConvertedPiece[] = [];
    const labels: PieceLabels[] = [];
    let start = from;
    let cutIndex = this.#cutIndexAfter(from);
    while (start < limit && (start < atLeastTo || pieces.length === 0)) {
      const end = cutIndex < this.#cuts.length ? Math.min(this.#cuts[cutIndex], text.length) : text.length;
      cutIndex++;
      const source = sourceTextOf(text.slice(start, end));
      const tree = parsePiece(source, start, seeds, this.#options);
      const shape = pieceShapeOf(source.text, tree);
      this.#shapes.set(source.text, shape);
      if (end < text.length && !shape.closedAtEnd) continue;
      labels.push(pieceLabels(tree, (node) => sourceSlice(source, node)));
      pieces.push(this.#converted(convertPiece({ source, tree, offset: start }), start, end));
      start = end;
    }
    return this.#spanOf(from, start, pieces, labels);
  }

  /** A piece whose conversion failed is kept as its source, like one the parser took too long on. */
  #converted(piece: ConvertedPiece, start: number, end: number): ConvertedPiece {
    if (!piece.failure) return piece;
    const source = sourceTextOf(this.#text.slice(start, end));
    const kept = convertPiece({ source, tree: parsePiece(source, start, null, { keepAsSource: new Set([`${start}:${end}`]) }), offset: start });
    kept.diagnostics.unshift(...piece.diagnostics, messages.wholeDocumentFailed + failureText(piece.failure.error));
    return kept;
  }

  #spanOf(from: number, to: number, pieces: ConvertedPiece[], labels: PieceLabels[]): ReadSpan {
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
    return { to, blocks, diagnostics, range: { from, to, labels: mergedLabels(labels), used, first } };
  }

  /** The unread block for the text from `from` to where the blocks read at the end start. */
  #unreadBlock(from: number): ReadBlock {
    const end = from + lastContentLineEnd(this.#text.slice(from, this.#tailStart));
    const node: JsonNode = {
      type: UNREAD_SOURCE,
      attrs: { readFrom: from, readTo: end, lines: lineCount(this.#text, from, end), sourceHash: UNREAD_SOURCE_HASH },
    };
    return { node, start: from, end };
  }

  #followingOf(unread: ReadBlock): FollowingBlock {
    return { start: unread.start, identity: sourceIdentity(UNREAD_SOURCE_HASH, unread.end - unread.start) };
  }
}

function partOf(blocks: ReadBlock[], diagnostics: string[]): ReadPart {
  return { blocks: blocks.map((block) => block.node), starts: blocks.map((block) => block.start), diagnostics };
}

function lineCount(text: string, from: number, to: number): number {
  let lines = 1;
  for (let at = text.indexOf('\n', from); at >= 0 && at < to; at = text.indexOf('\n', at + 1)) lines++;
  return lines;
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
