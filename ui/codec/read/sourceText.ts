import { endOffset, startOffset, type SyntaxNode } from './syntaxNode';

/**
 * The text a syntax tree was parsed from, with the shift that turns the tree's
 * offsets into indices of that text. The parser counts offsets from after a
 * leading byte order mark, so a text that starts with one has `base` 1.
 */
export interface SourceText {
  text: string;
  base: number;
}

export function sourceTextOf(text: string): SourceText {
  return { text, base: text.charCodeAt(0) === 0xfeff ? 1 : 0 };
}

/** The exact text a node was read from; empty when the parser gave no offsets. */
export function sourceSlice(source: SourceText, node: SyntaxNode): string {
  const start = startOffset(node);
  const end = endOffset(node);
  if (start === undefined || end === undefined) return '';
  return source.text.slice(source.base + start, source.base + end);
}

/**
 * The text of a node nested in a block quote or list item, without the
 * container markers the parser skipped on its continuation lines. Storing those
 * markers would double them each time the container is written anew.
 */
export function nestedSourceSlice(source: SourceText, node: SyntaxNode, column: number): string {
  const slice = sourceSlice(source, node);
  if (!slice.includes('\n')) return slice;
  const lines = slice.split('\n');
  for (let i = 1; i < lines.length; i++) lines[i] = stripContainerPrefix(lines[i], column);
  return lines.join('\n');
}

function stripContainerPrefix(line: string, column: number): string {
  let width = 0;
  let index = 0;
  while (index < line.length && width < column - 1) {
    const ch = line[index];
    if (ch === '>' || ch === ' ') width += 1;
    else if (ch === '\t') width += 4 - (width % 4);
    else break;
    index++;
  }
  return line.slice(index);
}

/**
 * The source of a top-level block: its slice, widened to the start of its first
 * line when only spaces and tabs precede it there. The parser starts a block
 * after that indentation, but an indented fence strips as much indentation from
 * its content lines as the fence has; cut off, the stored text would read back
 * as different code.
 */
export function blockSourceSlice(source: SourceText, node: SyntaxNode): string {
  const range = blockSourceRange(source, node);
  return range ? source.text.slice(range[0], range[1]) : '';
}

/** Where `blockSourceSlice` takes its text from, as indices of `source.text`; null without offsets. */
export function blockSourceRange(source: SourceText, node: SyntaxNode): [number, number] | null {
  const start = startOffset(node);
  const end = endOffset(node);
  if (start === undefined || end === undefined) return null;
  const text = source.text;
  let from = source.base + start;
  let i = from;
  while (i > source.base && (text.charCodeAt(i - 1) === 0x20 || text.charCodeAt(i - 1) === 0x09)) i--;
  if (i === source.base || text.charCodeAt(i - 1) === 0x0a || text.charCodeAt(i - 1) === 0x0d) from = i;
  return [from, source.base + end];
}
