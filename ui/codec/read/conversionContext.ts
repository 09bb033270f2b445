import type { JsonNode } from '../types';
import type { SourceText } from './sourceText';
import type { SyntaxNode } from './syntaxNode';

/** A reference whose target is known only once every definition of the document has been read. */
export interface PendingReference {
  /** The label as the parser matches it. */
  identifier: string;
  /** Gives the link mark or image node the definition's address. */
  resolve(address: string): void;
}

/** What one conversion pass shares: the text the tree came from and the diagnostics so far. */
export interface ConversionContext {
  source: SourceText;
  diagnostics: string[];
  /** How many block quotes and list items enclose the node being converted. */
  containerDepth: number;
  /** Addresses of the link reference definitions met so far, by identifier; the first one counts. */
  definitions: Map<string, string>;
  /** References met so far, resolved once the whole document is read. */
  references: PendingReference[];
  /** Set only when a block is read again to edit its source in place. */
  trace?: SourceTrace;
}

/** What a piece of editor text was read from: plain text, a code span's content, or a code block's. */
export type TracedKind = 'text' | 'inlineCode' | 'code';

/**
 * Told, while a block is read, that `value` was appended to the text node
 * `target` at `offset`, read from `syntax`: enough to find each character's
 * place in the source again.
 */
export type SourceTrace = (target: JsonNode, offset: number, syntax: SyntaxNode, value: string, kind: TracedKind) => void;
