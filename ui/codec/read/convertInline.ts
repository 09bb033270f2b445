import type { JsonMark, JsonNode } from '../types';
import type { ConversionContext, TracedKind } from './conversionContext';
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
        appendTraced(output, textOf(node.value), marks, node, 'text', context);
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
        appendTraced(output, textOf(node.value), [...marks, CODE], node, 'inlineCode', context);
        break;
      case 'link':
        convertInto(output, node.children ?? [], depth + 1, [...marks, linkMark(node.url)], context);
        break;
      case 'linkReference':
        convertInto(output, node.children ?? [], depth + 1, [...marks, referenceLinkMark(node, context)], context);
        break;
      case 'image':
      case 'imageReference':
        output.push(withMarks(inlineImage(node, context), marks));
        break;
      case 'inlineMath':
        output.push(withMarks({ type: 'mathInline', attrs: { latex: textOf(node.value) } }, marks));
        break;
      case 'break':
        output.push(withMarks({ type: 'hardBreak' }, marks));
        break;
      case 'html':
        output.push(withMarks({ type: 'htmlInline', attrs: { html: inlineHtmlText(node, context) } }, marks));
        break;
      case 'footnoteReference':
        output.push(withMarks({ type: 'footnoteReference', attrs: { label: labelOf(node) } }, marks));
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

/**
 * How a reference was written (`full` `[t][label]`, `collapsed` `[t][]` or
 * `shortcut` `[t]`), its label, and the address it stood for when read: the
 * writer spells the reference again only while the address is unchanged.
 */
export interface ReferenceForm {
  type: string;
  label: string;
  href: string;
}

function referenceFormOf(node: SyntaxNode): ReferenceForm {
  const type = node.referenceType === 'collapsed' || node.referenceType === 'shortcut' ? node.referenceType : 'full';
  return { type, label: labelOf(node), href: '' };
}

function labelOf(node: SyntaxNode): string {
  if (typeof node.label === 'string') return node.label;
  return textOf(node.identifier);
}

// The address lives in a definition that may come later in the document; it
// is filled in once every definition has been read.
function referenceLinkMark(node: SyntaxNode, context: ConversionContext): JsonMark {
  const reference = referenceFormOf(node);
  const attrs: Record<string, unknown> = { href: '', reference };
  awaitDefinition(node, context, reference, (address) => (attrs.href = address));
  return { type: 'link', attrs };
}

// Both the node's own address and its reference form take the definition's.
function awaitDefinition(
  node: SyntaxNode,
  context: ConversionContext,
  reference: ReturnType<typeof referenceFormOf>,
  takeAddress: (address: string) => void,
): void {
  context.references.push({
    identifier: textOf(node.identifier),
    resolve(address) {
      takeAddress(address);
      reference.href = address;
    },
  });
}

function inlineImage(node: SyntaxNode, context: ConversionContext): JsonNode {
  const attrs: Record<string, unknown> = {
    src: textOf(node.url),
    alt: textOf(node.alt),
    title: typeof node.title === 'string' ? node.title : null,
  };
  if (node.type === 'imageReference') {
    const reference = referenceFormOf(node);
    attrs.reference = reference;
    awaitDefinition(node, context, reference, (address) => (attrs.src = address));
  }
  return { type: 'imageInline', attrs };
}

function withMarks(node: JsonNode, marks: readonly JsonMark[]): JsonNode {
  if (marks.length > 0) node.marks = [...marks];
  return node;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function appendTraced(
  output: JsonNode[],
  text: string,
  marks: readonly JsonMark[],
  node: SyntaxNode,
  kind: TracedKind,
  context: ConversionContext,
): void {
  appendText(output, text, marks);
  if (!context.trace || text === '') return;
  const target = output[output.length - 1];
  context.trace(target, (target.text ?? '').length - text.length, node, text, kind);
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
    if (referenceKey(a[i]) !== referenceKey(b[i])) return false;
  }
  return true;
}

function hrefOf(mark: JsonMark): unknown {
  return mark.attrs?.href;
}

function referenceKey(mark: JsonMark): string | null {
  const reference = mark.attrs?.reference as ReferenceForm | undefined;
  return reference ? `${reference.type}\n${reference.label}` : null;
}

/** A node's plain text: its value, else its alt text, else its children's plain texts run together. */
export function plainText(node: SyntaxNode): string {
  if (typeof node.value === 'string') return node.value;
  if (typeof node.alt === 'string') return node.alt;
  let text = '';
  for (const child of node.children ?? []) text += plainText(child);
  return text;
}
