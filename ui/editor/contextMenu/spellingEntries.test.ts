// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it, test } from 'vitest';
import { loadedEditor } from '../testing/editorKit';
import { spellingEntries, withSpellingEntries, wordAt } from './spellingEntries';
import type { ContextMenuItem } from './contextMenuItem';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

/** The position just after the first occurrence of `marker` in the text blocks (the marker's `|` splits it). */
function positionAt(editor: Editor, marker: string): number {
  const [before, after] = marker.split('|');
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found >= 0 || !node.isTextblock) return found < 0;
    const text = node.textBetween(0, node.content.size, undefined, '\ufffc');
    const index = text.indexOf(before + after);
    if (index >= 0) found = pos + 1 + index + before.length;
    return false;
  });
  if (found < 0) throw new Error(`no text holds ${marker}`);
  return found;
}

describe('the word under the pointer', () => {
  test.each<[string, string, string, string | null]>([
    ['inside a word', 'A wrnog word.\n', 'wr|nog', 'wrnog'],
    ['at the word’s start', 'A wrnog word.\n', ' |wrnog', 'wrnog'],
    ['at the word’s end', 'A wrnog word.\n', 'wrnog| ', 'wrnog'],
    ['between two spaces', 'A  b.\n', ' | ', null],
    ['an apostrophe inside', 'We dont’t go.\n', 'do|nt', 'dont’t'],
    ['quotes around it', "Say 'helo' now.\n", 'he|lo', 'helo'],
    ['letters of other scripts', 'Ein Fehlr über.\n', 'Feh|lr', 'Fehlr'],
    ['bold within a paragraph', 'A **wrnog** word.\n', 'wr|nog', 'wrnog'],
    ['a heading', '# Teh title\n', 'T|eh', 'Teh'],
    ['a list item', '- itme one\n', 'it|me', 'itme'],
    ['only digits', 'Year 2024 here.\n', '20|24', null],
    ['a code block', '```\nwrnog code\n```\n', 'wr|nog', null],
    ['inline code', 'A `wrnog` word.\n', 'wr|nog', null],
    ['half inline code', 'A wr`nog` word.\n', 'w|r', null],
  ])('%s', (_name, markdown, marker, word) => {
    const { editor } = loadedEditor(markdown, made);
    const found = wordAt(editor.state.doc, positionAt(editor, marker));
    expect(found?.word ?? null).toBe(word);
    if (found) expect(editor.state.doc.textBetween(found.from, found.to)).toBe(word);
  });
});

describe('the spelling entries', () => {
  const ids = (items: readonly ContextMenuItem[]) => items.map((item) => [item.id, item.label, item.disabled ?? false]);

  it('offer at most five replacements, each once, and nothing for a word spelled right', () => {
    const { editor } = loadedEditor('A wrnog word.\n', made);
    const target = wordAt(editor.state.doc, positionAt(editor, 'wr|nog'))!;
    const many = ['wrong', 'wring', 'wrong', 'wrung', 'worn', 'wrongs', 'rowing'];
    expect(ids(spellingEntries(editor, target, { misspelled: true, suggestions: many }))).toEqual([
      ['spelling-suggestion-0', 'wrong', false],
      ['spelling-suggestion-1', 'wring', false],
      ['spelling-suggestion-2', 'wrung', false],
      ['spelling-suggestion-3', 'worn', false],
      ['spelling-suggestion-4', 'wrongs', false],
    ]);
    expect(ids(spellingEntries(editor, target, { misspelled: true, suggestions: [] }))).toEqual([['spelling-none', '无拼写建议', true]]);
    expect(spellingEntries(editor, target, { misspelled: false, suggestions: ['x'] })).toEqual([]);
  });

  it('a replacement changes only the word and keeps its marks', async () => {
    const { controller, editor } = loadedEditor('First **wrnog** word.\n\nSecond wrnog.\n', made);
    const target = wordAt(editor.state.doc, positionAt(editor, 'wr|nog'))!;
    const [first] = spellingEntries(editor, target, { misspelled: true, suggestions: ['wrong'] });
    await first.run();
    expect(controller.getMarkdown()).toBe('First **wrong** word.\n\nSecond wrnog.\n');
  });

  it('a replacement does nothing once the word has changed meanwhile', async () => {
    const { controller, editor } = loadedEditor('A wrnog word.\n', made);
    const target = wordAt(editor.state.doc, positionAt(editor, 'wr|nog'))!;
    const [first] = spellingEntries(editor, target, { misspelled: true, suggestions: ['wrong'] });
    editor.commands.insertContentAt(target.from, 'x');
    await first.run();
    expect(controller.getMarkdown()).toBe('A xwrnog word.\n');
  });

  it('come first, with a line before the rest of the menu', () => {
    const item = (id: string): ContextMenuItem => ({ id, label: id, run: () => {} });
    const joined = withSpellingEntries([item('s0'), item('s1')], [item('cut'), item('copy')]);
    expect(joined.map((entry) => [entry.id, entry.separatorBefore ?? false])).toEqual([
      ['s0', false],
      ['s1', false],
      ['cut', true],
      ['copy', false],
    ]);
    expect(withSpellingEntries([], [item('cut')]).map((entry) => entry.id)).toEqual(['cut']);
  });
});
