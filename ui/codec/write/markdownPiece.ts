import { WHOLE_DOCUMENT_MDAST_TYPE } from '../types';
import { blockToMdast } from './blockToMdast';
import { splitTrailingLineEnds, withoutTrailingLineEnds } from './lineEnds';
import { writeMdastBlock } from './markdownWriter';
import { type JsonObject, isJsonObject, nodeType, textAttribute } from './nodeAccess';
import { isAbsorbedByList } from './listAbsorption';
import { isOpenFence } from './openFence';
import { reusableSource } from './sourceReuse';

/** What one top-level block contributes to the file. */
export interface MarkdownPiece {
  /** The block's Markdown without line endings at its end; empty when the block writes nothing. */
  readonly text: string;
  /** The marker of the list this piece is ("-", "*", "+", "." or ")"), null when it is no list. */
  readonly listMarker: string | null;
  /** What ends the file when this is the last piece. */
  readonly finalLineEnd: string;
  /** Whether the text was chosen with regard to the piece before it (see `writeBlockPiece`). */
  readonly dependsOnPrevious: boolean;
  /** The text to use when more pieces follow, for a stored fence left open at the end of the file. */
  readonly textBeforeMore?: string;
}

export const EMPTY_PIECE: MarkdownPiece = { text: '', listMarker: null, finalLineEnd: '\n', dependsOnPrevious: false };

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
  const stored = reusableSource(block);
  if (stored === null) return writtenPiece(block, kind, previous?.listMarker ?? null);
  const text = withoutTrailingLineEnds(stored);
  if (!fusesWithPrevious(block, text, kind, previous)) return storedPiece(block, text, kind);
  // Rewritten only because of what precedes it: with another predecessor the
  // stored text may serve again.
  return { ...writtenPiece(block, kind, previous?.listMarker ?? null), dependsOnPrevious: true };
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
    text,
    listMarker: kind && listMarker(text, kind),
    finalLineEnd: '\n',
    dependsOnPrevious: kind !== null || /^[ \t]/.test(text),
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
  try {
    const node = blockToMdast(block);
    if (node) {
      const useOtherMarker = kind !== null && previousMarker === defaultMarker(kind);
      text = withoutTrailingLineEnds(writeMdastBlock(node, useOtherMarker));
    }
  } catch {
    text = fallback;
  }
  return {
    text,
    listMarker: kind && listMarker(text, kind),
    finalLineEnd: '\n',
    dependsOnPrevious: kind !== null,
  };
}

/**
 * A file that could not be read as a whole goes back exactly as it came,
 * including whatever line endings it ended with (none, one, or several), so
 * saving it unedited never grows or shrinks it. Between other pieces its
 * trailing line endings give way to the usual blank line.
 */
function wholeDocumentPiece(block: JsonObject): MarkdownPiece {
  const { body, lineEnds } = splitTrailingLineEnds(textAttribute(block, 'source') ?? '');
  return { text: body, listMarker: null, finalLineEnd: lineEnds, dependsOnPrevious: false };
}

function defaultMarker(kind: ListKind): string {
  return kind === 'bullet' ? '-' : '.';
}

function listMarker(text: string, kind: ListKind): string | null {
  const match = kind === 'bullet' ? /^[ \t]*([-*+])/.exec(text) : /^[ \t]*\d{1,9}([.)])/.exec(text);
  return match ? match[1] : null;
}
