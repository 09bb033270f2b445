import { unified } from 'unified';
import remarkParse from 'remark-parse';
import remarkGfm from 'remark-gfm';
import remarkFrontmatter from 'remark-frontmatter';
import remarkMath from 'remark-math';
import { fitTo, syntaxVariantOf, type ParserVariant } from './syntaxVariants';
import type { SyntaxNode } from './syntaxNode';

/**
 * Identifiers (in the parser's normalised form) that count as defined before a
 * text is parsed: link reference definitions and footnote definitions that live
 * in other pieces of the same document.
 */
export interface DefinitionSeeds {
  links: readonly string[];
  footnotes: readonly string[];
}

let pendingSeeds: DefinitionSeeds | null = null;

/** The parser only pushes identifiers into its label tables and asks whether they hold one. */
interface LabelTable {
  push(...ids: string[]): number;
  includes(id: string): boolean;
}

interface SeedableParser {
  defined: LabelTable;
  gfmFootnotes?: LabelTable;
  quirevaleSeeded?: boolean;
}

/**
 * A label table over the other pieces' identifiers, shared by every piece, and
 * the piece's own. The parser's own tables are plain lists searched on every
 * `]`; copying a whole document's labels into each piece made a text with many
 * definitions cost in proportion to its size squared.
 */
function layeredTable(seeds: ReadonlySet<string>, table: LabelTable | undefined): LabelTable {
  const own = new Set<string>(table as unknown as Iterable<string> | undefined);
  return {
    push(...added: string[]) {
      for (const id of added) own.add(id);
      return own.size;
    },
    includes: (id: string) => own.has(id) || seeds.has(id),
  };
}

const seedSets = new WeakMap<readonly string[], ReadonlySet<string>>();

function seedSet(ids: readonly string[]): ReadonlySet<string> {
  let set = seedSets.get(ids);
  if (!set) seedSets.set(ids, (set = new Set(ids)));
  return set;
}

// The parser decides whether `[x]` is a reference by looking `x` up in its
// table of definitions, which it fills only from the text it is given. A piece
// of a larger document must also see the definitions of the other pieces. This
// construct never matches anything; the first time inline text meets `[` or
// `![` (every reference starts with one) it adds the other pieces' identifiers
// to the table, before any label can be looked up.
const seedConstruct = {
  name: 'quirevaleSeedDefinitions',
  add: 'before' as const,
  tokenize(this: { parser: SeedableParser }, _effects: unknown, _ok: unknown, nok: unknown) {
    const parser = this.parser;
    if (pendingSeeds && !parser.quirevaleSeeded) {
      parser.quirevaleSeeded = true;
      parser.defined = layeredTable(seedSet(pendingSeeds.links), parser.defined);
      parser.gfmFootnotes = layeredTable(seedSet(pendingSeeds.footnotes), parser.gfmFootnotes);
    }
    return nok;
  },
};

function seedDefinitions(this: { data(): unknown }) {
  const data = this.data() as { micromarkExtensions?: unknown[] };
  (data.micromarkExtensions ??= []).push({ text: { 33: seedConstruct, 91: seedConstruct } });
}

function createProcessor(variant?: ParserVariant) {
  const chain = unified().use(remarkParse).use(remarkGfm).use(remarkFrontmatter, ['yaml']).use(remarkMath).use(seedDefinitions);
  if (variant) chain.use(fitTo(variant));
  return chain.freeze();
}

type MarkdownProcessor = ReturnType<typeof createProcessor>;

/** The plain parser, which every piece's result must equal. */
const fullProcessor = createProcessor();
const pieceProcessors = new Map<string, MarkdownProcessor>();

function processorFor(text: string): MarkdownProcessor {
  const variant = syntaxVariantOf(text);
  const key = `${variant.autolinkLiterals}/${variant.tables}`;
  let processor = pieceProcessors.get(key);
  if (!processor) pieceProcessors.set(key, (processor = createProcessor(variant)));
  return processor;
}

/**
 * Parses Markdown into a syntax tree with CommonMark, GFM, YAML front matter and
 * dollar math, the parse step only. Offsets are UTF-16 code units, counted from
 * after a leading byte order mark when the text has one. May throw.
 */
export function parseMarkdownTree(text: string, seeds?: DefinitionSeeds): SyntaxNode {
  return parseWith(fullProcessor, text, seeds);
}

/**
 * The same tree as `parseMarkdownTree`, parsed without the syntax the text
 * cannot contain. For the many small pieces of a large document.
 */
export function parseMarkdownPiece(text: string, seeds?: DefinitionSeeds): SyntaxNode {
  return parseWith(processorFor(text), text, seeds);
}

function parseWith(processor: MarkdownProcessor, text: string, seeds: DefinitionSeeds | undefined): SyntaxNode {
  pendingSeeds = seeds && (seeds.links.length > 0 || seeds.footnotes.length > 0) ? seeds : null;
  try {
    return processor.parse(text) as unknown as SyntaxNode;
  } finally {
    pendingSeeds = null;
  }
}
