import type { JsonMark, JsonNode } from '../types';
import type { ConversionContext } from './conversionContext';
import { MAX_INLINE_DEPTH, ReadFailure, messages } from './diagnostics';
import { sourceSlice } from './sourceText';
import type { SyntaxNode } from './syntaxNode';

const BOLD: JsonMark = { type: 'bold' };
const ITALIC: JsonMark = { type: 'italic' };
const STRIKE: JsonMark = { type: 'strike' };
const CODE: JsonMark = { type: 'code' };

/** Converts inline syntax nodes at nesting depth `depth` into the editor's inline content. */
export function convertInline(
  nodes: readonly SyntaxNode[] | undefined,
  depth: number,
  context: ConversionContext,
): JsonNode[] {
  const output: JsonNode[] = [];
  convertInto(output, nodes ?? [], depth, [], context);
  return output;
}

function convertInto(
  output: JsonNode[],
  nodes: readonly SyntaxNode[],
  depth: number,
  marks: readonly JsonMark[],
  context: ConversionContext,
): void {
  if (depth > MAX_INLINE_DEPTH) throw new ReadFailure(messages.inlineDepthExceeded);
  for (const node of nodes) {
    switch (node.type) {
      case 'text':
        appendText(output, textOf(node.value), marks);
        break;
      case 'strong':
        convertInto(output, node.children ?? [], depth + 1, [...marks, BOLD], context);
        break;
      case 'emphasis':
        convertInto(output, node.children ?? [], depth + 1, [...marks, ITALIC], context);
        break;
      case 'delete':
        convertInto(output, node.children ?? [], depth + 1, [...marks, STRIKE], context);
        break;
      case 'inlineCode':
        appendText(output, textOf(node.value), [...marks, CODE]);
        break;
      case 'link':
      case 'linkReference':
        convertInto(output, node.children ?? [], depth + 1, [...marks, linkMark(node.url)], context);
        break;
      case 'image':
      case 'imageReference': {
        context.diagnostics.push(messages.inlineImage);
        const label = typeof node.alt === 'string' ? node.alt : textOf(node.url);
        appendText(output, label, [...marks, linkMark(node.url)]);
        break;
      }
      case 'inlineMath':
        output.push(withMarks({ type: 'mathInline', attrs: { latex: textOf(node.value) } }, marks));
        break;
      case 'break':
        output.push(withMarks({ type: 'hardBreak' }, marks));
        break;
      case 'html':
        context.diagnostics.push(messages.inlineHtml);
        appendText(output, inlineHtmlText(node, context), marks);
        break;
      default:
        context.diagnostics.push(messages.unknownInline(node.type));
        appendText(output, plainText(node), marks);
    }
  }
}

function inlineHtmlText(node: SyntaxNode, context: ConversionContext): string {
  const slice = sourceSlice(context.source, node);
  // Inside a quote or list item, a tag that spans lines crosses the container's
  // markers; the parser's value is the tag without them, and keeping the markers
  // would write them into the paragraph's text.
  if (context.containerDepth > 0 && slice.includes('\n') && typeof node.value === 'string') return node.value;
  return slice;
}

function linkMark(url: unknown): JsonMark {
  return { type: 'link', attrs: { href: textOf(url) } };
}

function withMarks(node: JsonNode, marks: readonly JsonMark[]): JsonNode {
  if (marks.length > 0) node.marks = [...marks];
  return node;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Appends text, extending the previous text node when it carries exactly the same marks. */
export function appendText(output: JsonNode[], text: string, marks: readonly JsonMark[]): void {
  if (text === '') return;
  const last = output[output.length - 1];
  if (last && last.type === 'text' && sameMarks(last.marks ?? [], marks)) {
    last.text += text;
    return;
  }
  output.push(withMarks({ type: 'text', text }, marks));
}

function sameMarks(a: readonly JsonMark[], b: readonly JsonMark[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i].type !== b[i].type) return false;
    if (hrefOf(a[i]) !== hrefOf(b[i])) return false;
  }
  return true;
}

function hrefOf(mark: JsonMark): unknown {
  return mark.attrs?.href;
}

/** A node's plain text: its value, else its alt text, else its children's plain texts run together. */
export function plainText(node: SyntaxNode): string {
  if (typeof node.value === 'string') return node.value;
  if (typeof node.alt === 'string') return node.alt;
  let text = '';
  for (const child of node.children ?? []) text += plainText(child);
  return text;
}
