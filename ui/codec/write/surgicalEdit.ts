import { blockHash, canonicalBlock } from '../read/blockHash';
import type { TracedKind } from '../read/conversionContext';
import { normalizeIdentifier } from '../read/definitionLabels';
import type { DefinitionSeeds } from '../read/markdownProcessor';
import { readBlockAlone } from '../read/readBlockAlone';
import { stableStringify } from '../read/stableStringify';
import { endOffset, startOffset, type SyntaxNode } from '../read/syntaxNode';
import type { JsonNode } from '../types';
import { type JsonObject, isJsonObject, marksOf, textAttribute } from './nodeAccess';

// Typing into a block changes only its text. Writing such a block anew would
// also respell every other piece of markup in it (`_a_` as `*a*`, escapes,
// reference links, spacing); instead the edit is applied to the stored source
// at the places its text was read from, and the result is kept only when it
// reads back as exactly the edited block.

/** Where each character of a text node was read from: `[start, end)` of its spelling in the source. */
interface CharacterPlaces {
  start: number[];
  end: number[];
  /** Whether some of the text came from code, where escapes do not work. */
  code: boolean;
}

/** One change of a text node, as a replacement of a range of the source. */
interface SourceEdit {
  from: number;
  to: number;
  text: string;
  code: boolean;
}

const EDITABLE_TYPES = new Set(['paragraph', 'heading', 'blockquote', 'bulletList', 'orderedList', 'taskList', 'codeBlock', 'table']);

/**
 * The block's stored source with the edit of its text applied in place, or
 * null when the block changed in more than its text (marks, structure,
 * attributes), when its source cannot be found again, or when the edited
 * source would not read back as the block.
 */
export function editedSource(block: JsonObject): string | null {
  const source = textAttribute(block, 'source');
  const storedHash = textAttribute(block, 'sourceHash');
  if (!source || !storedHash || !EDITABLE_TYPES.has(block.type as string)) return null;
  try {
    return applyTextEdit(block as unknown as JsonNode, source, storedHash);
  } catch {
    return null;
  }
}

/** A stored source read again, with where each of its characters came from. */
interface ReadAgain {
  before: JsonNode | null;
  places: Map<JsonNode, CharacterPlaces>;
}

// Typing goes on in one block for a while, and every write after a pause
// edits the same stored source again: the last few are kept read.
const recentlyRead = new Map<string, ReadAgain>();
const RECENT_LIMIT = 8;

function readAgain(source: string, seeds: DefinitionSeeds, addresses: Map<string, string>): ReadAgain {
  const key = `${stableStringify([seeds.links, seeds.footnotes, [...addresses]])}\u0000${source}`;
  const known = recentlyRead.get(key);
  if (known) {
    recentlyRead.delete(key);
    recentlyRead.set(key, known);
    return known;
  }
  const places = new Map<JsonNode, CharacterPlaces>();
  const before = readBlockAlone(source, seeds, addresses, (target, offset, syntax, value, kind) => {
    recordPlaces(places, target, offset, source, syntax, value, kind);
  });
  const read = { before, places };
  recentlyRead.set(key, read);
  if (recentlyRead.size > RECENT_LIMIT) recentlyRead.delete(recentlyRead.keys().next().value!);
  return read;
}

function applyTextEdit(block: JsonNode, source: string, storedHash: string): string | null {
  const { seeds, addresses } = referencesOf(block);
  const { before, places } = readAgain(source, seeds, addresses);
  if (!before || blockHash(before) !== storedHash) return null;
  const pairs: [JsonNode, JsonNode][] = [];
  if (!sameShape(before, block, pairs)) return null;
  const edits: SourceEdit[] = [];
  for (const [old, now] of pairs) {
    const edit = editOf(old, now, places.get(old));
    if (!edit) return null;
    edits.push(edit);
  }
  if (edits.length === 0) return null;
  edits.sort((a, b) => a.from - b.from);
  for (let i = 1; i < edits.length; i++) if (edits[i].from < edits[i - 1].to) return null;
  const lineEnd = source.includes('\r\n') ? '\r\n' : '\n';
  const wanted = blockHash(block);
  for (const escaped of [false, true]) {
    const text = patched(source, edits, lineEnd, escaped);
    const after = readBlockAlone(text, seeds, addresses);
    if (after && blockHash(after) === wanted) return text;
  }
  return null;
}

/** Labels the block refers to, which count as defined when it is read alone, and the addresses they stood for. */
function referencesOf(block: JsonNode): { seeds: DefinitionSeeds; addresses: Map<string, string> } {
  const links = new Set<string>();
  const footnotes = new Set<string>();
  const addresses = new Map<string, string>();
  const addReference = (reference: unknown) => {
    if (!isJsonObject(reference) || typeof reference.label !== 'string') return;
    const id = normalizeIdentifier(reference.label);
    links.add(id);
    addresses.set(id.toLowerCase(), typeof reference.href === 'string' ? reference.href : '');
  };
  const visit = (node: JsonNode) => {
    for (const mark of marksOf(node as unknown as JsonObject)) if (mark.type === 'link') addReference((mark.attrs as JsonObject | undefined)?.reference);
    if (node.type === 'imageInline') addReference(node.attrs?.reference);
    if (node.type === 'footnoteReference' && typeof node.attrs?.label === 'string') footnotes.add(normalizeIdentifier(node.attrs.label));
    if (Array.isArray(node.content)) for (const child of node.content) if (isJsonObject(child)) visit(child as unknown as JsonNode);
  };
  visit(block);
  return { seeds: { links: [...links], footnotes: [...footnotes] }, addresses };
}

/**
 * Whether two blocks differ in nothing but the texts of their text nodes;
 * collects the text nodes whose texts differ.
 */
function sameShape(old: JsonNode, now: JsonNode, pairs: [JsonNode, JsonNode][]): boolean {
  if (old.type !== now.type) return false;
  if (stableStringify(canonicalBlock(bare(old))) !== stableStringify(canonicalBlock(bare(now)))) return false;
  if (old.type === 'text') {
    if (typeof now.text !== 'string' || now.text === '') return false;
    if (old.text !== now.text) pairs.push([old, now]);
    return true;
  }
  const a = old.content ?? [];
  const b = Array.isArray(now.content) ? now.content : [];
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!isJsonObject(b[i]) || !sameShape(a[i], b[i], pairs)) return false;
  return true;
}

function bare(node: JsonNode): JsonNode {
  return { type: node.type, attrs: node.attrs, marks: node.marks };
}

/** The one replacement that turns the old text into the new: what lies between their common start and end. */
function editOf(old: JsonNode, now: JsonNode, places: CharacterPlaces | undefined): SourceEdit | null {
  const before = old.text ?? '';
  const after = now.text ?? '';
  if (!places || places.start.length !== before.length) return null;
  let prefix = 0;
  const limit = Math.min(before.length, after.length);
  while (prefix < limit && before.charCodeAt(prefix) === after.charCodeAt(prefix)) prefix++;
  let suffix = 0;
  while (
    suffix < limit - prefix &&
    before.charCodeAt(before.length - 1 - suffix) === after.charCodeAt(after.length - 1 - suffix)
  ) suffix++;
  const removedEnd = before.length - suffix;
  const text = after.slice(prefix, after.length - suffix);
  for (let i = prefix; i < removedEnd; i++) if (places.start[i] < 0) return null;
  let from: number;
  let to: number;
  if (removedEnd > prefix) {
    from = places.start[prefix];
    to = places.end[removedEnd - 1];
  } else {
    const at = prefix > 0 ? places.end[prefix - 1] : places.start[0];
    if (at < 0) return null;
    from = to = at;
  }
  return { from, to, text, code: places.code };
}

function patched(source: string, edits: readonly SourceEdit[], lineEnd: string, escaped: boolean): string {
  let result = '';
  let at = 0;
  for (const edit of edits) {
    let text = lineEnd === '\n' ? edit.text : edit.text.replace(/\r\n|\r|\n/g, lineEnd);
    if (escaped && !edit.code) text = text.replace(/[!-/:-@[-`{-~]/g, '\\$&');
    result += source.slice(at, edit.from) + text;
    at = edit.to;
  }
  return result + source.slice(at);
}

const ENTITY = /^&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});/;

/**
 * Finds where each character of `value` is spelled in the syntax node's
 * source: itself, a backslash escape, or a character reference; anything in
 * between (markers, indentation the parser dropped) is skipped. Characters it
 * cannot place get -1.
 */
function recordPlaces(
  places: Map<JsonNode, CharacterPlaces>,
  target: JsonNode,
  offset: number,
  source: string,
  syntax: SyntaxNode,
  value: string,
  kind: TracedKind,
): void {
  let entry = places.get(target);
  if (!entry) places.set(target, (entry = { start: [], end: [], code: false }));
  if (kind !== 'text') entry.code = true;
  while (entry.start.length < offset) {
    entry.start.push(-1);
    entry.end.push(-1);
  }
  const start = startOffset(syntax);
  const end = endOffset(syntax);
  let j = start ?? 0;
  let limit = end ?? -1;
  if (kind === 'inlineCode') {
    while (source[j] === '`') j++;
    while (limit > j && source[limit - 1] === '`') limit--;
    if (source[j] === ' ' && value[0] !== ' ' && limit - j >= 2 && source[limit - 1] === ' ') {
      j++;
      limit--;
    }
  } else if (kind === 'code' && /^[ \t]*(?:`{3,}|~{3,})/.test(source.slice(j, j + 16))) {
    const newline = source.indexOf('\n', j);
    j = newline < 0 ? limit : newline + 1;
  }
  for (let i = 0; i < value.length; i++) {
    let found = -1;
    while (j < limit) {
      const c = source[j];
      if (c === '&' && source.slice(j, j + 2) !== value.slice(i, i + 2)) {
        const entity = ENTITY.exec(source.slice(j, j + 40));
        if (entity) {
          found = j + entity[0].length;
          break;
        }
      }
      if (c === value[i]) {
        found = j + 1;
        break;
      }
      if (c === '\\' && source[j + 1] === value[i]) {
        found = j + 2;
        break;
      }
      j++;
    }
    const from = j;
    if (found < 0) {
      for (let rest = i; rest < value.length; rest++) {
        entry.start.push(-1);
        entry.end.push(-1);
      }
      return;
    }
    entry.start.push(from);
    entry.end.push(found);
    j = found;
  }
}
