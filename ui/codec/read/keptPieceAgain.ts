/**
 * Reading a piece that was kept as source again, once the parser may get
 * through it (it was kept because the machine was busy, say).
 *
 * A text short enough to be read whole is read twice, with the piece kept and
 * without: besides the piece's own blocks, those elsewhere that refer to a
 * definition inside it read differently, and every stretch of blocks that
 * differs is a revision. In a longer text only the piece is read again, with
 * every definition the rest of the text holds; a reference elsewhere to a
 * definition inside the piece keeps reading as text.
 */
import type { JsonNode } from '../types';
import { pieceKey, type PieceReadOptions } from './chunkedParse';
import { messages } from './diagnostics';
import { markdownToDocument } from './markdownToDocument';
import { PROGRESSIVE_SIZES, ProgressiveRead, READ_AGAIN_SIZES, type ReadRevision } from './progressiveRead';
import { wholeReadStarts } from './separators';

/** What replaces a piece kept as source: revisions of the blocks read before, and the diagnostics they add. */
export interface KeptPieceRead {
  revisions: ReadRevision[];
  diagnostics: string[];
}

/**
 * Reads the piece `[from, to)` of `text` again, the pieces in
 * `options.keepAsSource` still kept. Null when it cannot replace its source
 * block (it runs on into the next piece, or the text fails to read).
 */
export function readKeptPieceAgain(text: string, [from, to]: readonly [number, number], options: PieceReadOptions): KeptPieceRead | null {
  if (text.length >= PROGRESSIVE_SIZES.readWholeBelow) {
    const revision = new ProgressiveRead(text, READ_AGAIN_SIZES, options).readAgain(from, to);
    if (!revision) return null;
    const { diagnostics, ...rest } = revision;
    return { revisions: [rest], diagnostics };
  }
  const others = options.keepAsSource ?? new Set<string>();
  const before = markdownToDocument(text, { ...options, keepAsSource: new Set([...others, pieceKey(from, to)]) });
  const after = markdownToDocument(text, { ...options, keepAsSource: others });
  if (after.diagnostics.some((message) => message.startsWith(messages.wholeDocumentFailed))) return null;
  const revisions = changedStretches(text, before.doc.content, after.doc.content);
  return { revisions, diagnostics: added(before.diagnostics, after.diagnostics, messages.keptSlowSource) };
}

/** The stretches where two whole reads of `text` differ, the last first. */
function changedStretches(text: string, before: JsonNode[], after: JsonNode[]): ReadRevision[] {
  const beforeStarts = wholeReadStarts(text, before);
  const afterStarts = wholeReadStarts(text, after);
  const revisions: ReadRevision[] = [];
  let i = 0;
  let j = 0;
  const same = () => beforeStarts[i] === afterStarts[j] && JSON.stringify(before[i]) === JSON.stringify(after[j]);
  while (i < before.length || j < after.length) {
    if (i < before.length && j < after.length && same()) {
      i++;
      j++;
      continue;
    }
    const firstBefore = i;
    const firstAfter = j;
    const from = Math.min(beforeStarts[i] ?? text.length, afterStarts[j] ?? text.length);
    // On to the next block both reads start at and read alike.
    do {
      if (j >= after.length || (i < before.length && beforeStarts[i] <= afterStarts[j])) i++;
      else j++;
    } while ((i < before.length || j < after.length) && !(i < before.length && j < after.length && same()));
    const to = Math.min(beforeStarts[i] ?? text.length, afterStarts[j] ?? text.length);
    revisions.push({
      from,
      to,
      readBefore: i - firstBefore,
      blocks: after.slice(firstAfter, j),
      starts: afterStarts.slice(firstAfter, j),
    });
  }
  return revisions.reverse();
}

/** The messages of `after` that `before` (less one `dropped`) does not hold, counting repeats. */
function added(before: readonly string[], after: readonly string[], dropped: string): string[] {
  const counts = new Map<string, number>();
  for (const message of before) counts.set(message, (counts.get(message) ?? 0) + 1);
  counts.set(dropped, (counts.get(dropped) ?? 0) - 1);
  const result: string[] = [];
  for (const message of after) {
    const left = counts.get(message) ?? 0;
    if (left > 0) counts.set(message, left - 1);
    else result.push(message);
  }
  return result;
}
