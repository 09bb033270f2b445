import type { Image, Link, PhrasingContent } from 'mdast';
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

/**
 * Converts an editor inline content list into mdast phrasing nodes. Every text
 * node is wrapped on its own; how neighbouring wrappers meet is the writer's
 * business, and it resolves that without changing what is read back.
 * Neighbouring texts that differ only in marks the writer drops (underline,
 * highlight, a second link) are written as one text: apart, they would be
 * read back as one text anyway and then written differently the next time.
 */
export function inlineToMdast(content: readonly unknown[], setting: InlineSetting): PhrasingContent[] {
  const result: PhrasingContent[] = [];
  let pending: { text: string; marks: JsonObject[]; key: string } | null = null;
  const flush = () => {
    if (!pending) return;
    const node = textWithMarks(pending.text, pending.marks, setting);
    if (node) result.push(node);
    pending = null;
  };
  for (const entry of content) {
    const type = nodeType(entry);
    if (type === null || !isJsonObject(entry)) continue;
    if (type === 'text') {
      const text = typeof entry.text === 'string' ? entry.text : '';
      if (text === '') continue;
      const marks = marksOf(entry);
      const key = writtenMarksKey(marks);
      if (pending && pending.key === key) {
        pending.text += text;
      } else {
        flush();
        pending = { text, marks, key };
      }
      continue;
    }
    flush();
    switch (type) {
      case 'hardBreak':
        result.push({ type: 'break' });
        break;
      case 'mathInline': {
        const math: InlineMath = { type: 'inlineMath', value: textAttribute(entry, 'latex') ?? '' };
        result.push(math);
        break;
      }
      case 'image':
        result.push(imageToMdast(entry));
        break;
      default: {
        const node = textWithMarks(textContent(entry), marksOf(entry), setting);
        if (node) result.push(node);
      }
    }
  }
  flush();
  return result;
}

/** What of a text's marks reaches Markdown, as a comparable key. */
function writtenMarksKey(marks: readonly JsonObject[]): string {
  const types = new Set(marks.map((mark) => mark.type));
  const linkMark = marks.find((mark) => mark.type === 'link');
  const href = linkMark ? `link:${textAttribute(linkMark, 'href') ?? ''}` : '';
  if (types.has('code')) return `code ${href}`;
  const kept = ['bold', 'italic', 'strike'].filter((type) => types.has(type));
  return `${kept.join(' ')} ${href}`;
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

function textWithMarks(text: string, marks: readonly JsonObject[], setting: InlineSetting): PhrasingContent | null {
  if (text === '') return null;
  const types = new Set(marks.map((mark) => mark.type));
  const linkMark = marks.find((mark) => mark.type === 'link');
  if (types.has('code')) {
    // Inside a cell a line ending would end the table row; a code span reads
    // line endings as spaces anyway, so nothing readable is lost.
    const value = setting.inTableCell ? text.replace(/\r\n|\r|\n/g, ' ') : text;
    const code: PhrasingContent = { type: 'inlineCode', value };
    return linkMark ? wrapInLink(code, linkMark) : code;
  }
  let node: PhrasingContent = { type: 'text', value: text };
  if (types.has('bold')) node = { type: 'strong', children: [node] };
  if (types.has('italic')) node = { type: 'emphasis', children: [node] };
  if (types.has('strike')) node = { type: 'delete', children: [node] };
  return linkMark ? wrapInLink(node, linkMark) : node;
}

function wrapInLink(child: PhrasingContent, linkMark: JsonObject): Link {
  return { type: 'link', url: textAttribute(linkMark, 'href') ?? '', title: null, children: [child] };
}
