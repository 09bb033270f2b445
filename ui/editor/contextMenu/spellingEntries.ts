// The spell checker's replacements at the top of the menu over a word of
// prose. The web view underlines the word itself; the page asks the same
// dictionaries for replacements once the menu is open and puts them first
// when they arrive.
import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { SpellingVerdict } from '../../host/shellServices';
import type { ContextMenuItem } from './contextMenuItem';

/** A word of the document and where it stands. */
export interface DocumentWord {
  word: string;
  from: number;
  to: number;
}

/** The most replacements the menu offers. */
export const MAX_SPELLING_ENTRIES = 5;

// Letters, marks and digits make words, as the checker splits them; an
// apostrophe inside a word ("don't") belongs to it.
const WORD_CHARACTER = /[\p{L}\p{M}\p{Nd}'’]/u;
const APOSTROPHES = /^['’]+|['’]+$/gu;
// A leaf inside the text (a picture, a formula, a break) stands for one position.
const LEAF = '\ufffc';

function inProse(doc: PMNode, pos: number): boolean {
  const { parent } = doc.resolve(pos);
  return parent.isTextblock && !parent.type.spec.code;
}

// Inline code is drawn unchecked; a word with code in it is partly code.
function touchesCode(doc: PMNode, from: number, to: number): boolean {
  const code = doc.type.schema.marks.code;
  return code !== undefined && doc.rangeHasMark(from, to, code);
}

/**
 * The word of prose at `pos` (touching it from either side), or null: in
 * code, formulas and other unchecked text, between words, or when the word
 * is only digits.
 */
export function wordAt(doc: PMNode, pos: number): DocumentWord | null {
  if (pos < 0 || pos > doc.content.size || !inProse(doc, pos)) return null;
  const $pos = doc.resolve(pos);
  const start = $pos.start();
  const text = doc.textBetween(start, $pos.end(), undefined, LEAF);
  const offset = pos - start;
  let from = offset;
  let to = offset;
  while (from > 0 && WORD_CHARACTER.test(text[from - 1])) from -= 1;
  while (to < text.length && WORD_CHARACTER.test(text[to])) to += 1;
  const raw = text.slice(from, to);
  const leading = raw.length - raw.replace(/^['’]+/u, '').length;
  const word = raw.replace(APOSTROPHES, '');
  if (word === '' || /^\p{Nd}+$/u.test(word)) return null;
  const wordFrom = start + from + leading;
  const found = { word, from: wordFrom, to: wordFrom + word.length };
  return touchesCode(doc, found.from, found.to) ? null : found;
}

/** Replaces the word where it stood, when it still stands there; answers whether it did. */
export function replaceWord(editor: Editor, target: DocumentWord, replacement: string): boolean {
  const { state } = editor;
  if (target.to > state.doc.content.size || state.doc.textBetween(target.from, target.to, undefined, LEAF) !== target.word) return false;
  editor.view.dispatch(state.tr.insertText(replacement, target.from, target.to).scrollIntoView());
  editor.commands.focus();
  return true;
}

/**
 * The entries for a word the checker has judged: its replacements, or a
 * disabled "无拼写建议" when it knows none; nothing for a word spelled right.
 */
export function spellingEntries(editor: Editor, target: DocumentWord, verdict: SpellingVerdict): ContextMenuItem[] {
  if (!verdict.misspelled) return [];
  const suggestions = [...new Set(verdict.suggestions)].slice(0, MAX_SPELLING_ENTRIES);
  if (suggestions.length === 0) return [{ id: 'spelling-none', label: '无拼写建议', disabled: true, run: () => {} }];
  return suggestions.map((suggestion, index) => ({
    id: `spelling-suggestion-${index}`,
    label: suggestion,
    run: () => replaceWord(editor, target, suggestion),
  }));
}

/** The menu with the spelling entries first and a line after them. */
export function withSpellingEntries(spelling: readonly ContextMenuItem[], items: readonly ContextMenuItem[]): ContextMenuItem[] {
  if (spelling.length === 0) return [...items];
  const [first, ...rest] = items;
  return [...spelling, ...(first ? [{ ...first, separatorBefore: true }, ...rest] : [])];
}
