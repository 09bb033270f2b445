import type { DefinitionSeeds } from './markdownProcessor';
import type { SyntaxNode } from './syntaxNode';

/** The parser's key for a reference label: whitespace runs collapsed, ends trimmed, case folded. */
export function normalizeIdentifier(label: string): string {
  return label
    .replace(/[\t\n\r ]+/g, ' ')
    .replace(/^ | $/g, '')
    .toLowerCase()
    .toUpperCase();
}

const MAX_LABEL_LENGTH = 999;

/**
 * Labels of everything that looks like a link reference or footnote definition:
 * a line that, after quote markers, list markers and indentation, starts with
 * `[label]:`. A cheap over-estimate; the pieces' own trees tell the truth.
 */
export function scanDefinitionCandidates(text: string): DefinitionSeeds {
  return scanDefinitionCandidateLines(text).seeds;
}

/** `scanDefinitionCandidates`, with where each line that looks like a definition starts. */
export function scanDefinitionCandidateLines(text: string): { seeds: DefinitionSeeds; lines: number[] } {
  const links = new Set<string>();
  const footnotes = new Set<string>();
  const lines: number[] = [];
  let lineStart = 0;
  while (lineStart < text.length) {
    let i = lineStart;
    while (i < text.length && isPrefixChar(text.charCodeAt(i))) i++;
    if (text.charCodeAt(i) === 0x5b /* [ */ && readLabel(text, i + 1, links, footnotes)) lines.push(lineStart);
    const next = text.indexOf('\n', i);
    if (next < 0) break;
    lineStart = next + 1;
  }
  return { seeds: { links: [...links], footnotes: [...footnotes] }, lines };
}

// Spaces, tabs, `>` and the characters of list markers (`-`, `+`, `*`, digits, `.`, `)`).
function isPrefixChar(code: number): boolean {
  return (
    code === 0x20 || code === 0x09 || code === 0x3e || code === 0x2d || code === 0x2b || code === 0x2a ||
    code === 0x2e || code === 0x29 || (code >= 0x30 && code <= 0x39)
  );
}

/** Notes the label of a `[label]:` starting at `from`; answers whether there was one. */
function readLabel(text: string, from: number, links: Set<string>, footnotes: Set<string>): boolean {
  const footnote = text.charCodeAt(from) === 0x5e; /* ^ */
  const start = footnote ? from + 1 : from;
  const limit = Math.min(text.length, start + MAX_LABEL_LENGTH + 1);
  for (let i = start; i < limit; i++) {
    const code = text.charCodeAt(i);
    if (code === 0x5c /* \ */) {
      i++;
      continue;
    }
    if (code === 0x5b /* [ */) return false;
    if (code === 0x5d /* ] */) {
      if (text.charCodeAt(i + 1) !== 0x3a /* : */) return false;
      const id = normalizeIdentifier(text.slice(start, i));
      if (id === '') return false;
      (footnote ? footnotes : links).add(id);
      if (footnote) links.add(normalizeIdentifier(text.slice(from, i)));
      return true;
    }
  }
  return false;
}

/**
 * What a piece's tree defines and what it refers to, all it takes to decide
 * later, once the tree is gone, whether the piece must be parsed again.
 */
export interface PieceLabels {
  definedLinks: string[];
  definedFootnotes: string[];
  usedLinks: string[];
  usedFootnotes: string[];
  /**
   * A reference without a label, or an image whose description holds brackets
   * (a reference resolved there leaves no node, only alt text): the piece may
   * read differently whenever the set of definitions changes.
   */
  dependsOnAnyLabel: boolean;
}

/** The identifiers (in the parser's normalised form) a tree defines and refers to. */
export function pieceLabels(tree: SyntaxNode, sourceOf: (node: SyntaxNode) => string): PieceLabels {
  const labels: PieceLabels = { definedLinks: [], definedFootnotes: [], usedLinks: [], usedFootnotes: [], dependsOnAnyLabel: false };
  const stack: SyntaxNode[] = [tree];
  while (stack.length > 0) {
    const node = stack.pop()!;
    switch (node.type) {
      case 'definition':
        if (typeof node.label === 'string') labels.definedLinks.push(normalizeIdentifier(node.label));
        break;
      case 'footnoteDefinition':
        if (typeof node.label === 'string') labels.definedFootnotes.push(normalizeIdentifier(node.label));
        break;
      case 'linkReference':
      case 'imageReference':
        if (typeof node.label === 'string') labels.usedLinks.push(normalizeIdentifier(node.label));
        else labels.dependsOnAnyLabel = true;
        break;
      case 'footnoteReference':
        if (typeof node.label === 'string') labels.usedFootnotes.push(normalizeIdentifier(node.label));
        else labels.dependsOnAnyLabel = true;
        break;
    }
    if ((node.type === 'image' || node.type === 'imageReference') && sourceOf(node).indexOf('[', 2) >= 0) {
      labels.dependsOnAnyLabel = true;
    }
    if (node.children) for (const child of node.children) stack.push(child);
  }
  return labels;
}

/** Whether a piece may read differently once the given identifiers are no longer defined. */
export function mayUseIdentifiers(
  labels: PieceLabels,
  links: ReadonlySet<string>,
  footnotes: ReadonlySet<string>,
): boolean {
  return (
    labels.dependsOnAnyLabel ||
    labels.usedLinks.some((id) => links.has(id)) ||
    labels.usedFootnotes.some((id) => footnotes.has(id))
  );
}
