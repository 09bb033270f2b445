import type { JsonNode } from '../types';
import { KEPT_SOURCE_TYPE } from './chunkedParse';
import type { ConversionContext } from './conversionContext';
import { MAX_BLOCK_DEPTH, ReadFailure, messages } from './diagnostics';
import { convertInline } from './convertInline';
import { nestedSourceSlice, sourceSlice } from './sourceText';
import type { SyntaxNode } from './syntaxNode';

/**
 * Converts one block syntax node at nesting depth `depth`. Returns null when the
 * node yields no block (a table without rows). `topLevel` marks a direct child
 * of the document, the only place where a lone image becomes an image block.
 */
export function convertBlock(
  node: SyntaxNode,
  depth: number,
  topLevel: boolean,
  context: ConversionContext,
): JsonNode | null {
  if (depth > MAX_BLOCK_DEPTH) throw new ReadFailure(messages.blockDepthExceeded);
  switch (node.type) {
    case 'heading':
      return withContent({ type: 'heading', attrs: { level: headingLevel(node.depth) } }, convertInline(node.children, depth + 1, context));
    case 'paragraph':
      return convertParagraph(node, depth, topLevel, context);
    case 'blockquote':
      return withContent({ type: 'blockquote' }, convertChildren(node.children, depth + 1, context));
    case 'list':
      return convertList(node, depth, context);
    case 'code':
      return convertCode(node, context);
    case 'thematicBreak':
      return { type: 'horizontalRule' };
    case 'table':
      return convertTable(node, depth, context);
    case 'math':
      return { type: 'mathBlock', attrs: { latex: textOf(node.value) } };
    case 'yaml':
    case 'html':
      return rawBlock(node, node.type, topLevel, context);
    case KEPT_SOURCE_TYPE:
      context.diagnostics.push(messages.keptSlowSource);
      return rawBlock(node, node.type, topLevel, context);
    default:
      if (node.type === 'definition') rememberDefinition(node, context);
      context.diagnostics.push(messages.unknownBlock(node.type));
      return rawBlock(node, node.type, topLevel, context);
  }
}

function convertParagraph(node: SyntaxNode, depth: number, topLevel: boolean, context: ConversionContext): JsonNode {
  const children = node.children ?? [];
  if (topLevel && children.length === 1 && children[0].type === 'image') {
    const image = children[0];
    return {
      type: 'image',
      attrs: {
        src: textOf(image.url),
        alt: textOf(image.alt),
        title: typeof image.title === 'string' ? image.title : null,
        width: null,
        align: null,
      },
    };
  }
  return withContent({ type: 'paragraph' }, convertInline(children, depth + 1, context));
}

function convertCode(node: SyntaxNode, context: ConversionContext): JsonNode {
  const code = textOf(node.value);
  const language = typeof node.lang === 'string' && node.lang !== '' ? node.lang : null;
  // What follows the language in the info string (`title=x`): kept so that a
  // rewritten fence still carries it.
  const meta = typeof node.meta === 'string' && node.meta !== '' ? node.meta : null;
  if (language !== null && language.toLowerCase() === 'mermaid') {
    return { type: 'mermaid', attrs: meta === null ? { code, theme: null } : { code, theme: null, meta } };
  }
  const block: JsonNode = { type: 'codeBlock', attrs: meta === null ? { language } : { language, meta } };
  if (code !== '') {
    const text: JsonNode = { type: 'text', text: code };
    block.content = [text];
    context.trace?.(text, 0, node, code, 'code');
  }
  return block;
}

function convertList(node: SyntaxNode, depth: number, context: ConversionContext): JsonNode {
  const items = node.children ?? [];
  const isTaskList = items.some((item) => typeof item.checked === 'boolean');
  const converted = items.map((item) => {
    const content = convertListItemChildren(item, depth + 1, context);
    return isTaskList
      ? { type: 'taskItem', attrs: { checked: item.checked === true }, content }
      : { type: 'listItem', content };
  });
  // A loose list (blank lines between or inside its items) stays loose when written anew.
  const spread = node.spread === true ? { spread: true } : {};
  if (isTaskList) return withAttrs({ type: 'taskList', content: converted }, spread);
  if (node.ordered === true) {
    const start = typeof node.start === 'number' ? node.start : 1;
    return { type: 'orderedList', attrs: { start, ...spread }, content: converted };
  }
  return withAttrs({ type: 'bulletList', content: converted }, spread);
}

function withAttrs(node: JsonNode, attrs: Record<string, unknown>): JsonNode {
  if (Object.keys(attrs).length > 0) node.attrs = attrs;
  return node;
}

function rememberDefinition(node: SyntaxNode, context: ConversionContext): void {
  if (typeof node.identifier !== 'string' || context.definitions.has(node.identifier)) return;
  context.definitions.set(node.identifier, textOf(node.url));
}

function convertListItemChildren(item: SyntaxNode, depth: number, context: ConversionContext): JsonNode[] {
  const children = convertChildren(item.children, depth, context);
  return children.length > 0 ? children : [{ type: 'paragraph' }];
}

function convertChildren(nodes: readonly SyntaxNode[] | undefined, depth: number, context: ConversionContext): JsonNode[] {
  const output: JsonNode[] = [];
  context.containerDepth++;
  try {
    for (const child of nodes ?? []) {
      const block = convertBlock(child, depth, false, context);
      if (block) output.push(block);
    }
  } finally {
    context.containerDepth--;
  }
  return output;
}

function convertTable(node: SyntaxNode, depth: number, context: ConversionContext): JsonNode | null {
  const rows = node.children ?? [];
  if (rows.length === 0) return null;
  const align = Array.isArray(node.align) ? node.align.map(alignmentOf) : [];
  return {
    type: 'table',
    attrs: { align: align.length > 0 ? align : null },
    content: rows.map((row, rowIndex) => ({
      type: 'tableRow',
      content: (row.children ?? []).map((cell, columnIndex) => ({
        type: rowIndex === 0 ? 'tableHeader' : 'tableCell',
        attrs: { align: align[columnIndex] ?? null },
        content: [withContent({ type: 'paragraph' }, convertInline(cell.children, depth + 1, context))],
      })),
    })),
  };
}

function rawBlock(node: SyntaxNode, mdastType: string, topLevel: boolean, context: ConversionContext): JsonNode {
  return { type: 'rawBlock', attrs: { mdastType, source: rawSource(node, topLevel, context) } };
}

function rawSource(node: SyntaxNode, topLevel: boolean, context: ConversionContext): string {
  if (topLevel) return sourceSlice(context.source, node);
  // Below the top level the slice carries the enclosing quote and list markers
  // on its continuation lines; the block is written back inside its container,
  // which adds them again.
  if (node.type === 'html' && typeof node.value === 'string') return node.value;
  return nestedSourceSlice(context.source, node, node.position?.start?.column ?? 1);
}

function withContent(node: JsonNode, content: JsonNode[]): JsonNode {
  if (content.length > 0) node.content = content;
  return node;
}

function headingLevel(depth: unknown): number {
  if (typeof depth !== 'number' || Number.isNaN(depth)) return 1;
  return Math.min(6, Math.max(1, Math.trunc(depth)));
}

function alignmentOf(value: unknown): 'left' | 'right' | 'center' | null {
  return value === 'left' || value === 'right' || value === 'center' ? value : null;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}
