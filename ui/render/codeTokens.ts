// What the highlighter's tokens become for the editor: character ranges of
// the code with the CSS that colours them. Pure, so the worker and the page
// share it.

/** The colour scheme code is coloured with. */
export type CodeTheme = 'light' | 'dark';

/** A coloured stretch of a block's code: [from, to) in characters, and its CSS declarations. */
export interface TokenRange {
  from: number;
  to: number;
  style: string;
}

/** The parts of a highlighter token this module reads. */
export interface ColouredToken {
  content: string;
  offset: number;
  color?: string;
  bgColor?: string;
  fontStyle?: number;
}

const FONT_STYLE_DECLARATIONS: readonly [number, string][] = [
  [1, 'font-style: italic'],
  [2, 'font-weight: 700'],
  [4, 'text-decoration: underline'],
  [8, 'text-decoration: line-through'],
];

/** The CSS of one token: colour, background, then its font-style flags; empty when it has none. */
export function tokenStyle(token: ColouredToken): string {
  const declarations: string[] = [];
  if (token.color) declarations.push(`color: ${token.color}`);
  if (token.bgColor) declarations.push(`background-color: ${token.bgColor}`);
  const flags = token.fontStyle ?? 0;
  for (const [flag, declaration] of FONT_STYLE_DECLARATIONS) if (flags > 0 && (flags & flag) !== 0) declarations.push(declaration);
  return declarations.join('; ');
}

/** The ranges of the tokens that have content and a style. */
export function tokenRanges(lines: readonly (readonly ColouredToken[])[]): TokenRange[] {
  const ranges: TokenRange[] = [];
  for (const line of lines) {
    for (const token of line) {
      if (token.content.length === 0) continue;
      const style = tokenStyle(token);
      if (style !== '') ranges.push({ from: token.offset, to: token.offset + token.content.length, style });
    }
  }
  return ranges;
}
