import type { Image, ImageReference, LinkReference, PhrasingContent } from 'mdast';
import type { InlineMath } from 'mdast-util-math';
import {
  type JsonObject,
  attribute,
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

/** Of a text's or inline node's marks, what reaches Markdown. */
interface WrittenMarks {
  readonly code: boolean;
  readonly formatting: ReadonlySet<Formatting>;
  readonly href: string | null;
  /** How the link was spelled when it was a reference whose address is unchanged. */
  readonly reference: ReferenceForm | null;
}

interface ReferenceForm {
  readonly type: 'full' | 'collapsed' | 'shortcut';
  readonly label: string;
}

type Item =
  | { readonly kind: 'text'; text: string; readonly marks: WrittenMarks; readonly key: string }
  | { readonly kind: 'node'; readonly node: PhrasingContent; readonly marks: WrittenMarks };

const FORMATTING_OUTSIDE_IN: readonly Formatting[] = ['strike', 'italic', 'bold'];

/**
 * Converts an editor inline content list into mdast phrasing nodes.
 *
 * Texts are wrapped in their marks as a tree, not one by one: neighbours that
 * share a mark share its wrapper, so `~~old *value*~~` stays one strikethrough
 * (written one by one, two struck texts meet as `~~~~`, which reads back as
 * literal tildes). Neighbouring texts that differ only in marks the writer
 * drops (underline, highlight, a second link) are one text. Inline nodes
 * (images, formulas, breaks, HTML) are wrapped in their marks like text.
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

/** An inline image, by reference while its address is the one its reference stood for. */
function inlineImageToMdast(node: JsonObject): PhrasingContent {
  const image = imageToMdast(node);
  const reference = referenceFormOf(attribute(node, 'reference'), image.url);
  if (!reference) return image;
  const imageReference: ImageReference = {
    type: 'imageReference',
    alt: image.alt,
    label: reference.label,
    identifier: reference.label.toLowerCase(),
    referenceType: reference.type,
  };
  return imageReference;
}

function referenceFormOf(value: unknown, href: string): ReferenceForm | null {
  if (!isJsonObject(value) || typeof value.label !== 'string' || value.label === '' || value.href !== href) return null;
  const type = value.type === 'collapsed' || value.type === 'shortcut' ? value.type : 'full';
  return { type, label: value.label };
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
  const addNode = (node: PhrasingContent, entry: JsonObject) => {
    items.push({ kind: 'node', node, marks: writtenMarks(marksOf(entry)) });
  };
  for (const entry of content) {
    const type = nodeType(entry);
    if (type === null || !isJsonObject(entry)) continue;
    switch (type) {
      case 'text':
        addText(typeof entry.text === 'string' ? entry.text : '', marksOf(entry));
        break;
      case 'hardBreak':
        addNode({ type: 'break' }, entry);
        break;
      case 'mathInline': {
        const math: InlineMath = { type: 'inlineMath', value: textAttribute(entry, 'latex') ?? '' };
        addNode(math, entry);
        break;
      }
      case 'image':
      case 'imageInline':
        addNode(inlineImageToMdast(entry), entry);
        break;
      case 'htmlInline': {
        const html = textAttribute(entry, 'html') ?? '';
        if (html !== '') addNode({ type: 'html', value: html }, entry);
        break;
      }
      case 'footnoteReference': {
        const label = textAttribute(entry, 'label') ?? '';
        if (label !== '') addNode({ type: 'footnoteReference', identifier: label.toLowerCase(), label }, entry);
        break;
      }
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
  const reference = linkMark && href !== null ? referenceFormOf(attribute(linkMark, 'reference'), href) : null;
  const formatting = new Set<Formatting>();
  if (types.has('bold')) formatting.add('bold');
  if (types.has('italic')) formatting.add('italic');
  if (types.has('strike')) formatting.add('strike');
  return { code: types.has('code'), formatting, href, reference };
}

function writtenMarksKey(marks: WrittenMarks): string {
  const formatting = FORMATTING_OUTSIDE_IN.filter((kind) => marks.formatting.has(kind)).join(' ');
  const reference = marks.reference ? `${marks.reference.type}|${marks.reference.label}` : '';
  return `${marks.code ? 'code' : ''}|${formatting}|${marks.href ?? ''}|${marks.href === null ? 0 : 1}|${reference}`;
}

function linkKey(item: Item): string | null {
  const { href, reference } = item.marks;
  if (href === null) return null;
  return reference ? `${href}\n${reference.type}\n${reference.label}` : href;
}

// A link cannot hold a link, so links are the outermost wrappers.
function linkGroups(items: readonly Item[], setting: InlineSetting): PhrasingContent[] {
  const result: PhrasingContent[] = [];
  for (const group of runs(items, linkKey)) {
    const { href, reference } = group[0].marks;
    const children = formattingGroups(group, FORMATTING_OUTSIDE_IN, setting);
    if (href === null) result.push(...children);
    else if (reference) {
      const link: LinkReference = {
        type: 'linkReference',
        label: reference.label,
        identifier: reference.label.toLowerCase(),
        referenceType: reference.type,
        children,
      };
      result.push(link);
    } else result.push({ type: 'link', url: href, title: null, children });
  }
  return result;
}

/**
 * Wraps the items in the remaining formatting marks, the mark that most of
 * them share first, so a mark around a whole run encloses the others.
 */
function formattingGroups(items: readonly Item[], kinds: readonly Formatting[], setting: InlineSetting): PhrasingContent[] {
  const has = (kind: Formatting) => (item: Item) => item.marks.formatting.has(kind);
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
