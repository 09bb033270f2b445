// Recognising Markdown source of a structure in plain text: a table, a
// diagram, a code block or a display formula, as the delete guard's
// "merge as text" leaves it or as the user typed it.

export type StructureKind = 'diagram' | 'code-block' | 'math-block' | 'table';

export interface StructureSourceKind {
  kind: StructureKind;
  /** The menu entry that restores it. */
  label: string;
  icon: string;
}

export const STRUCTURE_KINDS: Readonly<Record<StructureKind, StructureSourceKind>> = {
  diagram: { kind: 'diagram', label: '还原为图表', icon: 'mermaid' },
  'code-block': { kind: 'code-block', label: '还原为代码块', icon: 'code-block' },
  'math-block': { kind: 'math-block', label: '还原为公式', icon: 'square-function' },
  table: { kind: 'table', label: '还原为表格', icon: 'table' },
};

const MERMAID_FENCE = /^```\s*mermaid\b/i;
const DISPLAY_FORMULA = /^\$\$[\s\S]*\$\$$/;
const DELIMITER_ROW = /^\s*\|?\s*:?-{1,}:?\s*(\|\s*:?-{1,}:?\s*)*\|?\s*$/;
const PIPE_ROW = /^\s*\|.*\|\s*$/m;

function nonBlankLines(text: string): string[] {
  return text.split(/\r?\n/).filter((line) => line.trim() !== '');
}

function isTableSource(text: string): boolean {
  const lines = nonBlankLines(text);
  return lines.length >= 2 && lines[0].includes('|') && DELIMITER_ROW.test(lines[1]);
}

/**
 * The structure whose source `text` is, or null. `codeBlockLanguage` is the
 * language of the code block the text stands in, if any: a Mermaid code
 * block's text is a diagram's source.
 */
export function detectStructureSource(
  text: string,
  options: { codeBlockLanguage?: string | null } = {},
): StructureSourceKind | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const language = options.codeBlockLanguage?.trim().toLowerCase();
  if (language === 'mermaid' || MERMAID_FENCE.test(trimmed)) return STRUCTURE_KINDS.diagram;
  if (trimmed.startsWith('```')) return STRUCTURE_KINDS['code-block'];
  if (DISPLAY_FORMULA.test(trimmed)) return STRUCTURE_KINDS['math-block'];
  if (isTableSource(trimmed)) return STRUCTURE_KINDS.table;
  return null;
}

/** Whether `text` holds something like structure source: a pipe row, a fence or `$$`. */
export function looksLikeStructureSource(text: string): boolean {
  return PIPE_ROW.test(text) || text.includes('```') || text.includes('$$');
}
