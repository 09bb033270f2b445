import { blockHash } from '../../read/blockHash';
import type { JsonMark, JsonNode } from '../../types';

/** A tiny language for editor JSON in tests: `doc(p(t('a', bold())))`. */

export const doc = (...content: JsonNode[]): JsonNode => ({ type: 'doc', content });
export const node = (type: string, attrs: Record<string, unknown> = {}, ...content: JsonNode[]): JsonNode =>
  content.length ? { type, attrs, content } : { type, attrs };
export const t = (text: string, ...marks: JsonMark[]): JsonNode => (marks.length ? { type: 'text', text, marks } : { type: 'text', text });
export const p = (...content: (JsonNode | string)[]): JsonNode =>
  node('paragraph', { textAlign: null }, ...content.map((c) => (typeof c === 'string' ? t(c) : c)));
export const h = (level: unknown, text: string): JsonNode => node('heading', { level, textAlign: null }, t(text));
export const li = (...content: JsonNode[]): JsonNode => node('listItem', {}, ...content);
export const task = (checked: boolean, ...content: JsonNode[]): JsonNode => node('taskItem', { checked }, ...content);
export const ul = (...items: JsonNode[]): JsonNode => node('bulletList', {}, ...items);
export const ol = (start: unknown, ...items: JsonNode[]): JsonNode => node('orderedList', { start, type: null }, ...items);
export const tasks = (...items: JsonNode[]): JsonNode => node('taskList', {}, ...items);
export const quote = (...content: JsonNode[]): JsonNode => node('blockquote', {}, ...content);
export const code = (language: string | null, text: string): JsonNode =>
  text ? node('codeBlock', { language }, t(text)) : node('codeBlock', { language });
export const hr = (): JsonNode => node('horizontalRule');
export const br = (): JsonNode => ({ type: 'hardBreak' });
export const math = (latex: string): JsonNode => node('mathInline', { latex });
export const mathBlock = (latex: string): JsonNode => node('mathBlock', { latex });
export const image = (src: string, alt: string | null = null, title: string | null = null, width: unknown = null): JsonNode =>
  node('image', { src, alt, title, width, height: null, align: 'center' });
export const raw = (mdastType: string, source: string): JsonNode => node('rawBlock', { mdastType, source, sourceHash: null });
export const cell = (...content: JsonNode[]): JsonNode => node('tableCell', { colspan: 1, rowspan: 1, colwidth: null, align: null }, ...content);
export const th = (...content: JsonNode[]): JsonNode => node('tableHeader', { colspan: 1, rowspan: 1, colwidth: null, align: null }, ...content);
export const row = (...cells: JsonNode[]): JsonNode => node('tableRow', {}, ...cells);
export const table = (align: unknown, ...rows: JsonNode[]): JsonNode => node('table', { align }, ...rows);

export const bold = (): JsonMark => ({ type: 'bold' });
export const italic = (): JsonMark => ({ type: 'italic' });
export const strike = (): JsonMark => ({ type: 'strike' });
export const codeMark = (): JsonMark => ({ type: 'code' });
export const underline = (): JsonMark => ({ type: 'underline' });
export const highlight = (): JsonMark => ({ type: 'highlight', attrs: { color: 'yellow' } });
export const link = (href: unknown): JsonMark => ({
  type: 'link',
  attrs: { href, target: '_blank', rel: 'noopener noreferrer nofollow', class: null, title: null },
});

/** The block as the reader leaves it: with a source and the fingerprint of what it was read as. */
export function withSource<T extends JsonNode>(block: T, source: string): T {
  return { ...block, attrs: { ...block.attrs, source, sourceHash: blockHash(block) } };
}

/** The block as if it was read from `source` and then edited into `block`. */
export function editedFrom<T extends JsonNode>(block: T, source: string, before: JsonNode): T {
  return { ...block, attrs: { ...block.attrs, source, sourceHash: blockHash(before) } };
}
