/**
 * The parts of an mdast syntax node the reader looks at. Kept loose on purpose:
 * the reader must cope with any node type the parser's extensions may produce.
 */
export interface SyntaxNode {
  type: string;
  children?: SyntaxNode[];
  position?: {
    start?: { offset?: number; column?: number };
    end?: { offset?: number };
  };
  value?: unknown;
  alt?: unknown;
  url?: unknown;
  title?: unknown;
  lang?: unknown;
  depth?: unknown;
  ordered?: unknown;
  start?: unknown;
  checked?: unknown;
  align?: unknown;
  label?: unknown;
  identifier?: unknown;
  referenceType?: unknown;
  meta?: unknown;
  spread?: unknown;
}

/** Start offset of a node, or undefined when the parser gave none. */
export function startOffset(node: SyntaxNode): number | undefined {
  const offset = node.position?.start?.offset;
  return typeof offset === 'number' ? offset : undefined;
}

/** End offset of a node, or undefined when the parser gave none. */
export function endOffset(node: SyntaxNode): number | undefined {
  const offset = node.position?.end?.offset;
  return typeof offset === 'number' ? offset : undefined;
}
