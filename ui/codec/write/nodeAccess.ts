/**
 * Defensive readers over editor JSON. The writer is handed whatever the
 * editor (or a caller) produced and must never throw on a malformed entry, so
 * every access goes through these.
 */

export type JsonObject = Record<string, unknown>;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The node's `type` when the value is an object with a text type, else null. */
export function nodeType(value: unknown): string | null {
  if (!isJsonObject(value)) return null;
  return typeof value.type === 'string' ? value.type : null;
}

export function attribute(node: JsonObject, name: string): unknown {
  const attrs = node.attrs;
  return isJsonObject(attrs) ? attrs[name] : undefined;
}

export function textAttribute(node: JsonObject, name: string): string | null {
  const value = attribute(node, name);
  return typeof value === 'string' ? value : null;
}

/** The node's content entries; an absent or malformed list counts as empty. */
export function contentOf(node: JsonObject): readonly unknown[] {
  return Array.isArray(node.content) ? node.content : [];
}

/** Content entries that are nodes with a text `type`. */
export function childNodes(node: JsonObject): JsonObject[] {
  return contentOf(node).filter((entry): entry is JsonObject => nodeType(entry) !== null);
}

export function marksOf(node: JsonObject): JsonObject[] {
  return Array.isArray(node.marks) ? node.marks.filter(isJsonObject) : [];
}

/** All text descendants joined, the way the editor's own `textContent` reads a node. */
export function textContent(node: unknown): string {
  if (!isJsonObject(node)) return '';
  if (typeof node.text === 'string') return node.text;
  let result = '';
  for (const child of contentOf(node)) result += textContent(child);
  return result;
}
