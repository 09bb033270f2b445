import type { SyntaxNode } from './syntaxNode';

// A large document is parsed in many small pieces, and most pieces cannot
// contain some of the costlier syntax. Parsing such a piece without it gives
// the same tree for less work.

/** Which optional syntax a parser knows; a piece that cannot contain some is parsed without it. */
export interface ParserVariant {
  autolinkLiterals: boolean;
  tables: boolean;
}

// Bare addresses cost the most to look for: the syntax is tried at the start of
// every word and the tree is searched once more after the parse. A literal needs
// an `@`, `www` or `http`; a character reference (`&`) could spell any of them
// in the decoded text the second search reads.
const MAY_HOLD_AUTOLINK_LITERAL = /[@&]|www|http/i;
// The table construct is tried on every line that starts a paragraph. Its
// delimiter row needs a `|`, or a `:` beside the dashes of its one cell.
const MAY_HOLD_TABLE = /\||:[ \t]*-|-[ \t]*:/;

const AUTOLINK_LITERAL_CONSTRUCTS = ['emailAutolink', 'protocolAutolink', 'wwwAutolink'];
const TABLE_CONSTRUCTS = ['table'];

type SyntaxExtension = Record<string, Record<string, unknown> | undefined>;

function withoutConstructs(extension: SyntaxExtension, names: ReadonlySet<string>): SyntaxExtension {
  const kept: SyntaxExtension = {};
  for (const [hook, byCode] of Object.entries(extension)) {
    if (!byCode) continue;
    const keptByCode: Record<string, unknown> = {};
    for (const [code, value] of Object.entries(byCode)) {
      const list = (Array.isArray(value) ? value : [value]).filter(
        (item) => !(item && typeof item === 'object' && names.has((item as { name?: string }).name ?? '')),
      );
      if (list.length > 0) keptByCode[code] = list;
    }
    kept[hook] = keptByCode;
  }
  return kept;
}

interface TreeExtension {
  enter?: Record<string, unknown>;
  transforms?: TreeTransform[];
}

type TreeTransform = (tree: SyntaxNode) => SyntaxNode | undefined | void;

// What the search for bare addresses after the parse can find in a text node:
// `http://`, `https://` or `www.` starts a web address, every e-mail form has an `@`.
const MAY_HOLD_ADDRESS = /@|www\.|https?:\/\//i;

/**
 * The search walks the whole tree once for each kind of address it knows. Most
 * pieces hold none in their text nodes (addresses in link targets are not text),
 * so one walk that looks first lets the search run only where it can find something.
 */
function searchOnlyWhereAddressesMayBe(transform: TreeTransform): TreeTransform {
  return (tree) => (someTextMayHoldAddress(tree) ? transform(tree) : undefined);
}

function someTextMayHoldAddress(tree: SyntaxNode): boolean {
  const pending: SyntaxNode[] = [tree];
  for (let node = pending.pop(); node; node = pending.pop()) {
    if (node.type === 'text' && MAY_HOLD_ADDRESS.test((node as { value?: string }).value ?? '')) return true;
    if (node.children) for (const child of node.children) pending.push(child);
  }
  return false;
}

/** Narrows the search for bare addresses that runs over the tree after the parse, or drops it. */
function withAutolinkSearch(extension: TreeExtension | TreeExtension[], keep: boolean): TreeExtension | TreeExtension[] {
  if (Array.isArray(extension)) return extension.map((item) => withAutolinkSearch(item, keep) as TreeExtension);
  if (!extension.enter || !('literalAutolink' in extension.enter)) return extension;
  return { ...extension, transforms: keep ? (extension.transforms ?? []).map(searchOnlyWhereAddressesMayBe) : [] };
}

/** A parser plugin that leaves out what `variant` does not need and narrows the address search. */
export function fitTo(variant: ParserVariant) {
  return function (this: { data(): unknown }) {
    const data = this.data() as { micromarkExtensions: SyntaxExtension[]; fromMarkdownExtensions: (TreeExtension | TreeExtension[])[] };
    const names = new Set([
      ...(variant.autolinkLiterals ? [] : AUTOLINK_LITERAL_CONSTRUCTS),
      ...(variant.tables ? [] : TABLE_CONSTRUCTS),
    ]);
    if (names.size > 0) data.micromarkExtensions = data.micromarkExtensions.map((extension) => withoutConstructs(extension, names));
    data.fromMarkdownExtensions = data.fromMarkdownExtensions.map((extension) => withAutolinkSearch(extension, variant.autolinkLiterals));
  };
}

/** The optional syntax `text` may contain; what it cannot contain can be left out of its parser. */
export function syntaxVariantOf(text: string): ParserVariant {
  return { autolinkLiterals: MAY_HOLD_AUTOLINK_LITERAL.test(text), tables: MAY_HOLD_TABLE.test(text) };
}
