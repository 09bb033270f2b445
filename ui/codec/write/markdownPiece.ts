import { WHOLE_DOCUMENT_MDAST_TYPE } from '../types';
import { blockToMdast } from './blockToMdast';
import { splitTrailingLineEnds, withoutTrailingLineEnds } from './lineEnds';
import { writeMdastBlock } from './markdownWriter';
import { type JsonObject, isJsonObject, nodeType, textAttribute } from './nodeAccess';
import { isAbsorbedByList } from './listAbsorption';
import { isOpenFence } from './openFence';
import { reusableSource } from './sourceReuse';
import { editedSource } from './surgicalEdit';
import { sourceIdentity } from '../read/separators';

/** What one top-level block contributes to the file. */
export interface MarkdownPiece {
  /** The block's Markdown without line endings at its end; empty when the block writes nothing. */
  readonly text: string;
  /** The marker of the list this piece is ("-", "*", "+", "." or ")"), null when it is no list. */
  readonly listMarker: string | null;
  /** What ends the file when this is the last piece; null for the block's own `sourceAfter`, else the file's line ending. */
  readonly finalLineEnd: string | null;
  /** Whether the text was chosen with regard to the piece before it (see `writeBlockPiece`). */
  readonly dependsOnPrevious: boolean;
  /** The text to use when more pieces follow, for a stored fence left open at the end of the file. */
  readonly textBeforeMore?: string;
  /** Whether `text` is the stored source, or the stored source with the edit applied in place. */
  readonly stable: boolean;
  /** Whether `text` came from the writer, whose line endings are line feeds. */
  readonly writtenAnew: boolean;
  /** The line endings the stored text had at its end, which `text` leaves out. */
  readonly tail: string;
  /** The block's `sourceBefore`, `sourceAfter` and `sourceNext` when it has them. */
  readonly before: string | null;
  readonly after: string | null;
  readonly next: string | null;
  /** What a `sourceNext` of the block before holds when this block followed it in the file; null for new blocks. */
  readonly identity: string | null;
  /** The line ending of the text around the block in its file, null when unknown. */
  readonly lineEnd: string | null;
  /** The line ending the block's own source used, a line feed when it mixed them; null when it had none. */
  readonly ownLineEnd: string | null;
}

export const EMPTY_PIECE: MarkdownPiece = {
  text: '',
  listMarker: null,
  finalLineEnd: null,
  dependsOnPrevious: false,
  stable: false,
  writtenAnew: false,
  tail: '',
  before: null,
  after: null,
  next: null,
  identity: null,
  lineEnd: null,
  ownLineEnd: null,
};

type ListKind = 'bullet' | 'ordered';

const LIST_KINDS: Readonly<Record<string, ListKind>> = {
  bulletList: 'bullet',
  taskList: 'bullet',
  listItem: 'bullet',
  taskItem: 'bullet',
  orderedList: 'ordered',
};

const FENCED_TYPES = new Set(['codeBlock', 'mermaid', 'mathBlock']);

/**
 * The piece of one top-level block. An untouched block is its stored source;
 * any other block is written anew in the fixed style. Never throws: a block
 * that cannot be written falls back to its stored source, or to nothing.
 *
 * `previous` is the last non-empty piece before this one. It matters only
 * where joining would fuse two blocks into one when read back: a list after a
 * list with the same marker is written with the other marker, and a stored
 * source indented deep enough to continue a list before it is written anew.
 */
export function writeBlockPiece(block: unknown, previous: MarkdownPiece | null): MarkdownPiece {
  if (!isJsonObject(block) || nodeType(block) === null) return EMPTY_PIECE;
  if (block.type === 'rawBlock' && textAttribute(block, 'mdastType') === WHOLE_DOCUMENT_MDAST_TYPE) {
    return wholeDocumentPiece(block);
  }
  const kind = LIST_KINDS[block.type as string] ?? null;
  const placement = placementOf(block);
  const stored = reusableSource(block) ?? editedSource(block);
  if (stored === null) return { ...writtenPiece(block, kind, previous?.listMarker ?? null), ...placement };
  const { body: text, lineEnds: tail } = splitTrailingLineEnds(stored);
  if (!fusesWithPrevious(block, text, kind, previous)) return { ...storedPiece(block, text, kind), ...placement, tail };
  // Rewritten only because of what precedes it: with another predecessor the
  // stored text may serve again.
  return { ...writtenPiece(block, kind, previous?.listMarker ?? null), ...placement, dependsOnPrevious: true };
}

type Placement = Pick<MarkdownPiece, 'before' | 'after' | 'next' | 'identity' | 'lineEnd' | 'ownLineEnd'>;

/** What the block remembers of its place in the file it was read from. */
function placementOf(block: JsonObject): Placement {
  const source = textAttribute(block, 'source');
  const hash = textAttribute(block, 'sourceHash');
  const after = textAttribute(block, 'sourceAfter');
  return {
    before: textAttribute(block, 'sourceBefore'),
    after,
    next: textAttribute(block, 'sourceNext'),
    identity: source && hash ? sourceIdentity(hash, source.length) : null,
    lineEnd: lineEndOf(after) ?? lineEndOf(source),
    ownLineEnd: lineEndOf(source),
  };
}

// A text that mixes line endings counts as using line feeds: written anew, its
// code and text keep the line endings they hold.
function lineEndOf(text: string | null): string | null {
  if (!text) return null;
  if (/(?:^|[^\r])\n/.test(text)) return '\n';
  if (text.includes('\r\n')) return '\r\n';
  return text.includes('\r') ? '\r' : null;
}

function fusesWithPrevious(block: JsonObject, text: string, kind: ListKind | null, previous: MarkdownPiece | null): boolean {
  if (!previous || previous.listMarker === null) return false;
  if (kind !== null) return listMarker(text, kind) === previous.listMarker;
  // Indented deep enough, the text would continue the list's last item. A raw
  // block is never rewritten, so it keeps its text either way.
  return block.type !== 'rawBlock' && /^[ \t]/.test(text) && isAbsorbedByList(previous.text, text);
}

function storedPiece(block: JsonObject, text: string, kind: ListKind | null): MarkdownPiece {
  const piece: MarkdownPiece = {
    ...EMPTY_PIECE,
    text,
    listMarker: kind && listMarker(text, kind),
    dependsOnPrevious: kind !== null || /^[ \t]/.test(text),
    stable: true,
  };
  if (FENCED_TYPES.has(block.type as string) && isOpenFence(text)) {
    const closed = writtenPiece(block, kind, null).text;
    if (closed) return { ...piece, textBeforeMore: closed };
  }
  return piece;
}

function writtenPiece(block: JsonObject, kind: ListKind | null, previousMarker: string | null): MarkdownPiece {
  const fallback = withoutTrailingLineEnds(textAttribute(block, 'source') ?? '');
  let text = fallback;
  let writtenAnew = false;
  try {
    const node = blockToMdast(block);
    if (node) {
      const useOtherMarker = kind !== null && previousMarker === defaultMarker(kind);
      text = withoutTrailingLineEnds(writeMdastBlock(node, useOtherMarker));
      writtenAnew = true;
    }
  } catch {
    text = fallback;
  }
  return { ...EMPTY_PIECE, text, listMarker: kind && listMarker(text, kind), dependsOnPrevious: kind !== null, writtenAnew };
}

/**
 * A file that could not be read as a whole goes back exactly as it came,
 * including whatever line endings it ended with (none, one, or several), so
 * saving it unedited never grows or shrinks it. Between other pieces its
 * trailing line endings give way to the usual blank line.
 */
function wholeDocumentPiece(block: JsonObject): MarkdownPiece {
  const source = textAttribute(block, 'source') ?? '';
  const { body, lineEnds } = splitTrailingLineEnds(source);
  return { ...EMPTY_PIECE, text: body, finalLineEnd: lineEnds, stable: true, lineEnd: lineEndOf(source), ownLineEnd: lineEndOf(source) };
}

function defaultMarker(kind: ListKind): string {
  return kind === 'bullet' ? '-' : '.';
}

function listMarker(text: string, kind: ListKind): string | null {
  const match = kind === 'bullet' ? /^[ \t]*([-*+])/.exec(text) : /^[ \t]*\d{1,9}([.)])/.exec(text);
  return match ? match[1] : null;
}
