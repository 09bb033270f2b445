import type { SourceText } from './sourceText';

/** What one conversion pass shares: the text the tree came from and the diagnostics so far. */
export interface ConversionContext {
  source: SourceText;
  diagnostics: string[];
  /** How many block quotes and list items enclose the node being converted. */
  containerDepth: number;
}
