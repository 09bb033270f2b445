// What the find bar's query means: a literal text or a JavaScript regular
// expression, with or without case, whole words only or not. A bad
// expression is an answer (the engine's own message), never a throw.

export interface FindOptions {
  query: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  regex: boolean;
  /** Why the expression is not run though it is valid (it runs too long on this document). */
  refused?: string;
}

export interface FindPattern {
  /** Global, multi-line (so `^` and `$` meet the lines of a code block); null for an empty query or a bad expression. */
  regex: RegExp | null;
  /** The engine's message for a bad expression. */
  error: string | null;
  wholeWord: boolean;
  /** Whether `$1`, `$&`… in a replacement name parts of the match. */
  expands: boolean;
}

export function findPattern(options: FindOptions): FindPattern {
  const base = { wholeWord: options.wholeWord, expands: options.regex };
  if (options.query === '') return { ...base, regex: null, error: null };
  if (options.refused) return { ...base, regex: null, error: options.refused };
  const source = options.regex ? options.query : options.query.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  try {
    return { ...base, regex: new RegExp(source, options.caseSensitive ? 'gm' : 'gim'), error: null };
  } catch (error) {
    return { ...base, regex: null, error: error instanceof Error ? error.message : String(error) };
  }
}

const WORD = /[\p{L}\p{N}_]/u;

function isWordAt(text: string, index: number): boolean {
  return index >= 0 && index < text.length && WORD.test(text[index]);
}

/** A match stands as a whole word when no word character runs on across either of its ends. */
function isWholeWord(text: string, start: number, end: number): boolean {
  const before = !(isWordAt(text, start - 1) && isWordAt(text, start));
  const after = !(isWordAt(text, end) && isWordAt(text, end - 1));
  return before && after;
}

/**
 * The matches of `pattern` in `text` as [start, end) pairs, flat. Empty
 * matches (`^`, `a*` between letters) are skipped: there is nothing to show
 * or replace.
 */
export function matchesIn(text: string, pattern: FindPattern, into: number[] = []): number[] {
  const regex = pattern.regex;
  if (!regex || text === '') return into;
  regex.lastIndex = 0;
  for (let found = regex.exec(text); found; found = regex.exec(text)) {
    const start = found.index;
    const end = start + found[0].length;
    if (end === start) {
      regex.lastIndex = start + 1;
      continue;
    }
    if (pattern.wholeWord && !isWholeWord(text, start, end)) {
      // A longer candidate may still start inside this one.
      regex.lastIndex = start + 1;
      continue;
    }
    into.push(start, end);
  }
  return into;
}

/**
 * The text that replaces the match at [start, end) of `text`. With a regular
 * expression the replacement names the match's parts as `String.replace`
 * does (`$1`, `$<name>`, `$&`, `$\``, `$'`, `$$`), the expression seeing the
 * whole text around the match; a literal query's replacement is taken as it
 * stands.
 */
export function replacementFor(text: string, pattern: FindPattern, start: number, end: number, replacement: string): string {
  if (!pattern.expands || !pattern.regex) return replacement;
  // Matched again where it was found; the engine's own replace is not used,
  // since not every engine starts a sticky expression at its lastIndex there.
  const sticky = new RegExp(pattern.regex.source, pattern.regex.flags.replace('g', '') + 'y');
  sticky.lastIndex = start;
  const found = sticky.exec(text);
  if (!found || found.index !== start) return replacement;
  return substitute(replacement, found, text, start, end);
}

/** `replacement` with `$…` references to `found` put in, as the language's own replace reads them. */
function substitute(replacement: string, found: RegExpExecArray, text: string, start: number, end: number): string {
  const groups = found.length - 1;
  return replacement.replace(/\$(\$|&|`|'|<([^>]*)>|(\d{1,2}))/g, (whole, what: string, name: string | undefined, digits: string | undefined) => {
    if (what === '$') return '$';
    if (what === '&') return found[0];
    if (what === '`') return text.slice(0, start);
    if (what === "'") return text.slice(end);
    if (name !== undefined) return found.groups ? (found.groups[name] ?? '') : whole;
    if (digits !== undefined) {
      const two = Number(digits);
      if (digits.length === 2 && two >= 1 && two <= groups) return found[two] ?? '';
      const one = Number(digits[0]);
      if (one >= 1 && one <= groups) return (found[one] ?? '') + digits.slice(1);
      return whole;
    }
    return whole;
  });
}
