import type { JsonMark, JsonNode } from '../types';
import { fnv1a64Hex } from './fnv1a64';
import { stableStringify } from './stableStringify';
import { tableAlignments } from './tableAlignments';

/** The attributes that decide whether a block of these types changed; all others are presentation. */
const COUNTED_ATTRIBUTES: Readonly<Record<string, readonly string[]>> = {
  paragraph: [],
  bulletList: ['spread'],
  taskList: ['spread'],
  listItem: [],
  blockquote: [],
  horizontalRule: [],
  tableRow: [],
  tableCell: [],
  tableHeader: [],
  heading: ['level'],
  orderedList: ['start', 'spread'],
  taskItem: ['checked'],
  codeBlock: ['language', 'meta'],
  image: ['src', 'alt', 'title'],
  mathBlock: ['latex'],
  mathInline: ['latex'],
  mermaid: ['code', 'meta'],
  rawBlock: ['mdastType'],
  link: ['href', 'reference'],
};

/** The canonical form of a node or mark: only what decides whether it changed. */
export interface CanonicalNode {
  type: unknown;
  attrs?: Record<string, unknown>;
  content?: CanonicalNode[];
  marks?: CanonicalNode[];
  text?: unknown;
}

/**
 * The fingerprint of a block: FNV-1a 64 of its canonical JSON, 16 lower-case
 * hex digits. Equal for two blocks exactly when they would be written alike,
 * so the writer may reuse a stored source whose fingerprint still matches.
 */
export function blockHash(node: JsonNode): string {
  return fnv1a64Hex(stableStringify(canonicalBlock(node)));
}

/** Keeps only what decides whether a block changed (type, counted attributes, content, marks, text). */
export function canonicalBlock(node: JsonNode | JsonMark): CanonicalNode {
  const canonical: CanonicalNode = { type: node.type };
  const attrs = canonicalAttributes(node);
  if (attrs) canonical.attrs = attrs;
  const content = (node as JsonNode).content;
  if (Array.isArray(content) && content.length > 0) {
    canonical.content = content.map((child) => canonicalBlock(child ?? ({} as JsonNode)));
  }
  const marks = (node as JsonNode).marks;
  if (Array.isArray(marks) && marks.length > 0) {
    canonical.marks = marks
      .map((mark) => canonicalBlock(mark ?? ({} as JsonMark)))
      .sort((a, b) => compareTypeNames(a.type, b.type));
  }
  const text = (node as JsonNode).text;
  if (text !== undefined) canonical.text = text;
  return canonical;
}

function canonicalAttributes(node: JsonNode | JsonMark): Record<string, unknown> | undefined {
  if (node.type === 'table') {
    const align = tableAlignments(node as JsonNode);
    return align.some((entry) => entry !== null) ? { align } : undefined;
  }
  const source = node.attrs;
  if (!source || typeof source !== 'object') return undefined;
  const counted = typeof node.type === 'string' ? COUNTED_ATTRIBUTES[node.type] : undefined;
  const result: Record<string, unknown> = {};
  let any = false;
  if (counted) {
    for (const key of counted) {
      const value = source[key];
      if (value === null || value === undefined) continue;
      result[key] = key === 'reference' ? referenceTarget(value) : value;
      any = true;
    }
  } else {
    for (const key of Object.keys(source)) {
      if (key === 'source' || key === 'sourceHash' || key === 'sourceBefore' || key === 'sourceAfter' || key === 'sourceNext') continue;
      const value = source[key];
      if (value === null || value === undefined) continue;
      result[key] = key === 'reference' ? referenceTarget(value) : value;
      any = true;
    }
  }
  return any ? result : undefined;
}

// `[t][a]`, `[a][]` and `[a]` are the same link to the same definition: only
// the label and the address it stood for count, not which form spelled it.
function referenceTarget(value: unknown): unknown {
  if (typeof value !== 'object' || value === null) return value;
  const { label, href } = value as { label?: unknown; href?: unknown };
  return { label, href };
}

function compareTypeNames(a: unknown, b: unknown): number {
  const left = String(a);
  const right = String(b);
  return left < right ? -1 : left > right ? 1 : 0;
}
