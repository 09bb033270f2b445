import type { JsonNode } from '../types';
import type { ConversionContext, SourceTrace } from './conversionContext';
import { convertBlock } from './convertBlock';
import { parseMarkdownTree, type DefinitionSeeds } from './markdownProcessor';
import { sourceTextOf } from './sourceText';

/**
 * Reads the source of one top-level block as the document read it: the
 * labels in `seeds` count as defined, references take their addresses from
 * `addresses` (by the parser's identifier). Null when the text is not exactly
 * one block or cannot be read.
 */
export function readBlockAlone(
  source: string,
  seeds: DefinitionSeeds,
  addresses: ReadonlyMap<string, string>,
  trace?: SourceTrace,
): JsonNode | null {
  try {
    const children = parseMarkdownTree(source, seeds).children ?? [];
    if (children.length !== 1) return null;
    const context: ConversionContext = {
      source: sourceTextOf(source),
      diagnostics: [],
      containerDepth: 0,
      definitions: new Map(),
      references: [],
      trace,
    };
    const block = convertBlock(children[0], 0, true, context);
    for (const reference of context.references) reference.resolve(addresses.get(reference.identifier) ?? '');
    return block;
  } catch {
    return null;
  }
}
