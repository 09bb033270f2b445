import type { BlockContent, Code, List, ListItem, RootContent } from 'mdast';
import type { Math as MathBlock } from 'mdast-util-math';
import { imageToMdast, inlineToMdast } from './inlineToMdast';
import {
  type JsonObject,
  attribute,
  childNodes,
  contentOf,
  textAttribute,
  textContent,
} from './nodeAccess';
import { tableToMdast } from './tableToMdast';

const outsideCell = { inTableCell: false } as const;

/**
 * The mdast node an editor block is written as, or null when the block has
 * nothing to write (a table without rows, an unknown node without text).
 */
export function blockToMdast(block: JsonObject): RootContent | null {
  switch (block.type) {
    case 'paragraph':
      return { type: 'paragraph', children: inlineToMdast(contentOf(block), outsideCell) };
    case 'heading':
      return { type: 'heading', depth: headingDepth(attribute(block, 'level')), children: inlineToMdast(contentOf(block), outsideCell) };
    case 'bulletList':
      return listToMdast(block, false, 1, false);
    case 'orderedList':
      return listToMdast(block, true, listStart(attribute(block, 'start')), false);
    case 'taskList':
      return listToMdast(block, false, 1, true);
    case 'listItem':
      return listItemToMdast(block, false);
    case 'taskItem':
      return listItemToMdast(block, true);
    case 'blockquote':
      return { type: 'blockquote', children: convertChildren(block) };
    case 'codeBlock':
      return code(textAttribute(block, 'language'), textContent(block), textAttribute(block, 'meta'));
    case 'mermaid':
      return code('mermaid', textAttribute(block, 'code') ?? '', textAttribute(block, 'meta'));
    case 'horizontalRule':
      return { type: 'thematicBreak' };
    case 'image':
      return { type: 'paragraph', children: [imageToMdast(block)] };
    case 'mathBlock': {
      const math: MathBlock = { type: 'math', meta: null, value: textAttribute(block, 'latex') ?? '' };
      return math;
    }
    case 'rawBlock':
      return { type: 'html', value: textAttribute(block, 'source') ?? '' };
    case 'table':
      return tableToMdast(block);
    default:
      return unknownBlockToMdast(block);
  }
}

function unknownBlockToMdast(block: JsonObject): RootContent | null {
  const source = textAttribute(block, 'source');
  if (source) return { type: 'html', value: source };
  const text = textContent(block);
  return text ? { type: 'paragraph', children: [{ type: 'text', value: text }] } : null;
}

function convertChildren(block: JsonObject): BlockContent[] {
  const result: BlockContent[] = [];
  for (const child of childNodes(block)) {
    const converted = blockToMdast(child);
    // Only flow content can sit inside a container; a stray list item or cell
    // came through `blockToMdast` as flow content already.
    if (converted) result.push(converted as BlockContent);
  }
  return result;
}

function listToMdast(list: JsonObject, ordered: boolean, start: number, withCheckbox: boolean): List {
  const spread = attribute(list, 'spread') === true;
  const items = childNodes(list).map((item) => listItemToMdast(item, withCheckbox, spread));
  const result: List = { type: 'list', ordered, spread, children: items };
  if (ordered) result.start = start;
  return result;
}

function listItemToMdast(item: JsonObject, withCheckbox: boolean, spread = false): ListItem {
  const children = convertChildren(item);
  if (children.length === 0) children.push({ type: 'paragraph', children: [] });
  const result: ListItem = { type: 'listItem', spread, children };
  if (withCheckbox) result.checked = attribute(item, 'checked') === true;
  return result;
}

function code(language: string | null, value: string, meta: string | null): Code {
  // Without a language, the info string's first word would be read as one.
  return { type: 'code', lang: language, meta: language ? meta : null, value };
}

function headingDepth(level: unknown): 1 | 2 | 3 | 4 | 5 | 6 {
  if (typeof level !== 'number' || Number.isNaN(level)) return 1;
  return Math.trunc(Math.min(6, Math.max(1, level))) as 1 | 2 | 3 | 4 | 5 | 6;
}

// A start that Markdown cannot spell (fraction, negative, infinite) would turn
// the list into something else when read back.
function listStart(start: unknown): number {
  if (typeof start !== 'number' || !Number.isFinite(start)) return 1;
  return Math.min(999_999_999, Math.max(0, Math.trunc(start)));
}
