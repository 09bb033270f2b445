import type { Image, PhrasingContent } from 'mdast';
import type { InlineMath } from 'mdast-util-math';
import {
  type JsonObject,
  isJsonObject,
  marksOf,
  nodeType,
  textAttribute,
  textContent,
} from './nodeAccess';

/** Where the inline content is written; a table cell must stay on one line. */
export interface InlineSetting {
  readonly inTableCell: boolean;
}

type Formatting = 'strike' | 'italic' | 'bold';

/** Of a text's marks, what reaches Markdown. Code text carries no formatting. */
interface WrittenMarks {
  readonly code: boolean;
  readonly formatting: ReadonlySet<Formatting>;
  readonly href: string | null;
}

type Item =
  | { readonly kind: 'text'; text: string; readonly marks: WrittenMarks; readonly key: string }
  | { readonly kind: 'node'; readonly node: PhrasingContent };

const FORMATTING_OUTSIDE_IN: readonly Formatting[] = ['strike', 'italic', 'bold'];

/**
 * Converts an editor inline content list into mdast phrasing nodes.
 *
 * Texts are wrapped in their marks as a tree, not one by one: neighbours that
 * share a mark share its wrapper, so `~~old *value*~~` stays one strikethrough
 * (written one by one, two struck texts meet as `~~~~`, which reads back as
 * literal tildes). Neighbouring texts that differ only in marks the writer
 * drops (underline, highlight, a second link) are one text.
 */
export function inlineToMdast(content: readonly unknown[], setting: InlineSetting): PhrasingContent[] {
  return linkGroups(collectItems(content), setting);
}

/** The mdast image for an editor `image`; width and alignment have no Markdown form. */
export function imageToMdast(node: JsonObject): Image {
  return {
    type: 'image',
    url: textAttribute(node, 'src') ?? '',
    alt: textAttribute(node, 'alt') ?? '',
    title: textAttribute(node, 'title'),
  };
}

function collectItems(content: readonly unknown[]): Item[] {
  const items: Item[] = [];
  const addText = (text: string, marks: readonly JsonObject[]) => {
    if (text === '') return;
    const written = writtenMarks(marks);
    const key = writtenMarksKey(written);
    const last = items[items.length - 1];
    if (last?.kind === 'text' && last.key === key) last.text += text;
    else items.push({ kind: 'text', text, marks: written, key });
  };
  for (const entry of content) {
    const type = nodeType(entry);
    if (type === null || !isJsonObject(entry)) continue;
    switch (type) {
      case 'text':
        addText(typeof entry.text === 'string' ? entry.text : '', marksOf(entry));
        break;
      case 'hardBreak':
        items.push({ kind: 'node', node: { type: 'break' } });
        break;
      case 'mathInline': {
        const math: InlineMath = { type: 'inlineMath', value: textAttribute(entry, 'latex') ?? '' };
        items.push({ kind: 'node', node: math });
        break;
      }
      case 'image':
        items.push({ kind: 'node', node: imageToMdast(entry) });
        break;
      default:
        addText(textContent(entry), marksOf(entry));
    }
  }
  return items;
}

function writtenMarks(marks: readonly JsonObject[]): WrittenMarks {
  const types = new Set(marks.map((mark) => mark.type));
  const linkMark = marks.find((mark) => mark.type === 'link');
  const href = linkMark ? (textAttribute(linkMark, 'href') ?? '') : null;
  const code = types.has('code');
  const formatting = new Set<Formatting>();
  if (!code) {
    if (types.has('bold')) formatting.add('bold');
    if (types.has('italic')) formatting.add('italic');
    if (types.has('strike')) formatting.add('strike');
  }
  return { code, formatting, href };
}

function writtenMarksKey(marks: WrittenMarks): string {
  const formatting = FORMATTING_OUTSIDE_IN.filter((kind) => marks.formatting.has(kind)).join(' ');
  return `${marks.code ? 'code' : formatting}|${marks.href ?? ''}|${marks.href === null ? 0 : 1}`;
}

function hrefOf(item: Item): string | null {
  return item.kind === 'text' ? item.marks.href : null;
}

// A link cannot hold a link, so links are the outermost wrappers.
function linkGroups(items: readonly Item[], setting: InlineSetting): PhrasingContent[] {
  const result: PhrasingContent[] = [];
  for (const group of runs(items, hrefOf)) {
    const href = hrefOf(group[0]);
    const children = formattingGroups(group, FORMATTING_OUTSIDE_IN, setting);
    if (href === null) result.push(...children);
    else result.push({ type: 'link', url: href, title: null, children });
  }
  return result;
}

/**
 * Wraps the items in the remaining formatting marks, the mark that most of
 * them share first, so a mark around a whole run encloses the others.
 */
function formattingGroups(items: readonly Item[], kinds: readonly Formatting[], setting: InlineSetting): PhrasingContent[] {
  const has = (kind: Formatting) => (item: Item) => item.kind === 'text' && item.marks.formatting.has(kind);
  let chosen: Formatting | null = null;
  let best = 0;
  for (const kind of kinds) {
    const count = items.filter(has(kind)).length;
    if (count > best) {
      best = count;
      chosen = kind;
    }
  }
  if (chosen === null) return items.map((item) => leaf(item, setting));
  const rest = kinds.filter((kind) => kind !== chosen);
  const result: PhrasingContent[] = [];
  for (const group of runs(items, has(chosen))) {
    const children = formattingGroups(group, rest, setting);
    if (has(chosen)(group[0])) result.push(wrap(chosen, children));
    else result.push(...children);
  }
  return result;
}

function wrap(kind: Formatting, children: PhrasingContent[]): PhrasingContent {
  switch (kind) {
    case 'bold':
      return { type: 'strong', children };
    case 'italic':
      return { type: 'emphasis', children };
    case 'strike':
      return { type: 'delete', children };
  }
}

function leaf(item: Item, setting: InlineSetting): PhrasingContent {
  if (item.kind === 'node') return item.node;
  if (!item.marks.code) return { type: 'text', value: item.text };
  // Inside a cell a line ending would end the table row; a code span reads
  // line endings as spaces anyway, so nothing readable is lost.
  return { type: 'inlineCode', value: setting.inTableCell ? item.text.replace(/\r\n|\r|\n/g, ' ') : item.text };
}

/** Consecutive items with the same value of `keyOf`. */
function runs<T>(items: readonly Item[], keyOf: (item: Item) => T): Item[][] {
  const result: Item[][] = [];
  for (const item of items) {
    const last = result[result.length - 1];
    if (last && keyOf(last[0]) === keyOf(item)) last.push(item);
    else result.push([item]);
  }
  return result;
}
