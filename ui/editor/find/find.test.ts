// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { DEFERRED_BLOCKS } from '../deferredBlocks';
import { runOnView } from '../editorCommand';
import { loadedEditor } from '../testing/editorKit';
import { findNext, findPrevious, findStatus, replaceAll, replaceCurrent, searchNow, setFindOptions } from './findCommands';
import type { FindOptions } from './findPattern';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

const PLAIN: FindOptions = { query: '', caseSensitive: false, wholeWord: false, regex: false };

/** Opens `text`, sets the query, and runs the search the pause would run. */
function search(text: string, options: Partial<FindOptions>) {
  const opened = loadedEditor(text, editors);
  find(opened.editor, options);
  return opened;
}

function find(editor: Editor, options: Partial<FindOptions>): void {
  editor.view.dispatch(setFindOptions(editor.state, { ...PLAIN, ...options }));
  const tr = searchNow(editor.state, null);
  if (tr) editor.view.dispatch(tr);
}

function selectedText(editor: Editor): string {
  const { from, to } = editor.state.selection;
  return editor.state.doc.textBetween(from, to);
}

function run(editor: Editor, command: Parameters<typeof runOnView>[0]): boolean {
  return runOnView(command, editor.view);
}

/** The Markdown of each block, split at blank lines. */
function blocksOf(markdown: string): string[] {
  return markdown.split(/\n\n/);
}

describe('find in the document', () => {
  it.each([
    ['literal, any case', 'Apple apple APPLE pineapple', { query: 'apple' }, 4],
    ['case-sensitive', 'Apple apple APPLE pineapple', { query: 'apple', caseSensitive: true }, 2],
    ['whole word', 'Apple apple APPLE pineapple', { query: 'apple', wholeWord: true }, 3],
    ['whole word, case-sensitive', 'Apple apple APPLE pineapple', { query: 'apple', wholeWord: true, caseSensitive: true }, 1],
    ['literal text with expression characters', 'a.b a+b a.b', { query: 'a.b' }, 2],
    ['regular expression', 'a1 b22 c333', { query: '[a-z]\\d+', regex: true }, 3],
    ['regular expression, empty matches skipped', 'abc', { query: 'x*', regex: true }, 0],
    ['across bold and plain text', 'one **tw**o three', { query: 'two' }, 1],
    ['Chinese text, whole word', '中文 中文字 中文', { query: '中文', wholeWord: true }, 2],
  ])('%s', (_name, text, options, count) => {
    const { editor } = search(`${text}\n`, options);
    expect(findStatus(editor.state)).toMatchObject({ open: true, count, error: null });
    expect(editor.view.dom.querySelectorAll('.qv-find-match').length).toBeGreaterThanOrEqual(Math.min(count, 1));
  });

  it('shows a bad expression as the engine says it, and finds nothing', () => {
    const { editor } = search('text (with) brackets\n', { query: 'with)(', regex: true });
    const status = findStatus(editor.state);
    expect(status.count).toBe(0);
    let expected = '';
    try {
      new RegExp('with)(', 'gim');
    } catch (error) {
      expected = (error as Error).message;
    }
    expect(status.error).toBe(expected);
    expect(run(editor, findNext)).toBe(false);
  });

  it('selects the first match from the cursor, moves on both ways and wraps around', () => {
    const { editor } = search('cat one\n\ncat two\n\ncat three\n', { query: 'cat' });
    expect(findStatus(editor.state).current).toBe(0);
    expect(editor.view.dom.querySelectorAll('.qv-find-current')).toHaveLength(1);
    run(editor, findNext);
    expect(findStatus(editor.state).current).toBe(1);
    expect(selectedText(editor)).toBe('cat');
    expect(editor.state.selection.$from.parent.textContent).toBe('cat two');
    run(editor, findNext);
    run(editor, findNext);
    expect(findStatus(editor.state).current).toBe(0);
    run(editor, findPrevious);
    expect(findStatus(editor.state).current).toBe(2);
    expect(editor.state.selection.$from.parent.textContent).toBe('cat three');
  });

  it('replaces the selected match and moves on; replaces all in one undo step', () => {
    const text = '# The cat\n\nA cat and a *cat*.\n\nNo match here.\n';
    const { controller, editor } = search(text, { query: 'cat' });
    run(editor, replaceCurrent('dog'));
    expect(controller.getMarkdown()).toBe('# The dog\n\nA cat and a *cat*.\n\nNo match here.\n');
    expect(findStatus(editor.state)).toMatchObject({ count: 2, current: 0 });

    let count = 0;
    run(editor, replaceAll('dog', (n) => (count = n)));
    expect(count).toBe(2);
    expect(controller.getMarkdown()).toBe('# The dog\n\nA dog and a *dog*.\n\nNo match here.\n');
    expect(findStatus(editor.state).count).toBe(0);
    undo(editor.state, editor.view.dispatch);
    expect(controller.getMarkdown()).toBe('# The dog\n\nA cat and a *cat*.\n\nNo match here.\n');
  });

  it('replacing a whole list item or cell with nothing leaves the item and the cell in place', () => {
    const { controller, editor } = search('- fox\n- b\n\n| fox | a |\n|---|---|\n| fox | c |\n', { query: 'fox' });
    run(editor, replaceAll(''));
    let items = 0;
    let cells = 0;
    editor.state.doc.descendants((node) => {
      items += node.type.name === 'listItem' ? 1 : 0;
      cells += node.type.name === 'tableCell' || node.type.name === 'tableHeader' ? 1 : 0;
    });
    expect([items, cells]).toEqual([2, 4]);
    expect(controller.getMarkdown()).not.toContain('fox');
  });

  it('moves past a replacement that holds the query itself', () => {
    const { controller, editor } = search('a b a\n\n<p>a a</p>\n', { query: 'a' });
    for (let press = 0; press < 4; press += 1) run(editor, replaceCurrent('aa'));
    expect(controller.getMarkdown()).toBe('aa b aa\n\n<p>aa aa</p>\n');
  });

  it('replaces with the groups of a regular expression', () => {
    const { editor } = search('2024-05-01 and 1999-12-31\n', { query: '(\\d+)-(\\d+)-(\\d+)', regex: true });
    run(editor, replaceAll('$3/$2/$1 ($&) $$'));
    expect(editor.state.doc.textContent).toBe('01/05/2024 (2024-05-01) $ and 31/12/1999 (1999-12-31) $');
    find(editor, { query: '(?<day>\\d+)/(\\d+)', regex: true });
    run(editor, replaceAll('[$<day>|$2|$9]'));
    expect(editor.state.doc.textContent).toBe('[01|05|$9]/2024 (2024-05-01) $ and [31|12|$9]/1999 (1999-12-31) $');
  });

  it('finds text in tables, lists and source blocks, and a replacement there edits the source', () => {
    const text = [
      '---\ntitle: needle\n---',
      '| a | b |\n|---|---|\n| needle | x |',
      '- one\n- two needle',
      '<div class="needle">raw</div>',
      'Formula $needle^2$ inline.',
      'Untouched paragraph.',
    ].join('\n\n') + '\n';
    const { controller, editor } = search(text, { query: 'needle' });
    expect(findStatus(editor.state).count).toBe(5);
    const before = blocksOf(controller.getMarkdown());
    run(editor, replaceAll('pin'));
    const after = blocksOf(controller.getMarkdown());
    expect(after).toEqual(before.map((block) => block.replaceAll('needle', 'pin')));
    expect(controller.getMarkdown()).toBe(text.replaceAll('needle', 'pin'));
  });

  it('leaves every block without a match byte for byte as it was', () => {
    const text = [
      'Setext  heading\n===',
      '*  odd   list\n*  spacing',
      'A target here.',
      '|x|y|\n|-|-|\n|1|2|',
      'Another   target,  odd spacing __kept__.',
      '```\ncode  kept\n```',
    ].join('\r\n\r\n') + '\r\n';
    const { controller, editor } = search(text, { query: 'target' });
    const before = controller.getMarkdown().split('\r\n\r\n');
    run(editor, replaceAll('goal'));
    const after = controller.getMarkdown().split('\r\n\r\n');
    expect(after).toHaveLength(before.length);
    after.forEach((block, index) => {
      if (before[index].includes('target')) expect(block).toBe(before[index].replace('target', 'goal'));
      else expect(block).toBe(before[index]);
    });
  });

  it('counts and reaches matches in blocks not drawn yet, and replaces them too', () => {
    const sections: string[] = [];
    for (let i = 0; i < 1600; i += 1) sections.push(`## Part ${i}\n\nFiller paragraph ${i} that runs on for a while with words.`);
    sections.splice(1000, 0, 'The deep marker sits here.');
    const text = `${sections.join('\n\n')}\n`;
    const { controller, editor } = loadedEditor(text, editors);
    let container = false;
    editor.state.doc.forEach((node) => (container ||= node.type.name === DEFERRED_BLOCKS && node.textContent.includes('deep marker')));
    expect(container).toBe(true);

    find(editor, { query: 'deep marker' });
    expect(findStatus(editor.state)).toMatchObject({ count: 1, current: 0 });
    expect(selectedText(editor)).toBe('deep marker');
    // Drawn before it was selected: the selection is in a block of the top level now.
    expect(editor.state.selection.$from.node(1).type.name).toBe('paragraph');
    expect(editor.view.dom.querySelector('.qv-find-current')?.textContent).toBe('deep marker');

    find(editor, { query: 'Filler' });
    expect(findStatus(editor.state).count).toBe(1600);
    run(editor, replaceAll('Padding'));
    expect(controller.getMarkdown()).toBe(text.replaceAll('Filler', 'Padding'));
    undo(editor.state, editor.view.dispatch);
    expect(controller.getMarkdown()).toBe(text);
  });

  it('keeps the count while typing and finds the new text after the pause', () => {
    const { editor } = search('word one\n\nword two\n', { query: 'word' });
    editor.commands.setTextSelection(1);
    editor.commands.insertContent('word ');
    expect(findStatus(editor.state).count).toBe(2);
    const tr = searchNow(editor.state, null);
    editor.view.dispatch(tr!);
    expect(findStatus(editor.state).count).toBe(3);
    editor.view.dispatch(setFindOptions(editor.state, null));
    expect(editor.view.dom.querySelectorAll('.qv-find-match')).toHaveLength(0);
  });
});
