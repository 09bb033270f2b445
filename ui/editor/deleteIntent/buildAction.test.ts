// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import type { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { buildAction } from './buildAction';
import type { DeleteConflict } from './deleteConflict';
import { cursorInEmptyParagraph, guardedEditor, nodeRange, press, type GuardedEditor } from '../testing/guardKit';
import { typeText } from '../testing/editorKit';

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
});

const TABLE = '| a | b |\n| - | - |\n| 1 | 2 |\n| 3 | 4 |';

type Trigger = (g: GuardedEditor) => void;

/** Backspace in an empty paragraph added after the document's last block. */
const backspaceAfterEnd: Trigger = (g) => {
  g.editor.commands.insertContentAt(g.editor.state.doc.content.size, { type: 'paragraph' });
  cursorInEmptyParagraph(g.editor, countEmpty(g) - 1);
  press(g.editor, 'Backspace');
};

/** Delete in an empty paragraph added before the first block. */
const deleteBeforeStart: Trigger = (g) => {
  g.editor.commands.insertContentAt(0, { type: 'paragraph' });
  cursorInEmptyParagraph(g.editor, 0);
  press(g.editor, 'Delete');
};

/** A change removing the `nth` node of `type`, as a selection that swallows it would. */
const removing =
  (type: string, nth = 0): Trigger =>
  (g) => {
    const range = nodeRange(g.editor, type, nth);
    g.editor.view.dispatch(g.editor.state.tr.delete(range.from, range.to));
  };

/** Select all, then `act`: the change takes every structure at once. */
const overEverything =
  (act: (g: GuardedEditor) => void): Trigger =>
  (g) => {
    g.editor.commands.selectAll();
    act(g);
  };

function countEmpty(g: GuardedEditor): number {
  let count = 0;
  g.editor.state.doc.descendants((node) => {
    if (node.type.name === 'paragraph' && node.content.size === 0) count++;
  });
  return count;
}

function conflictOf(g: GuardedEditor, trigger: Trigger): DeleteConflict {
  trigger(g);
  expect(g.presented).toHaveLength(1);
  return g.presented[0];
}

describe('the answers', () => {
  test.each([
    ['delete-edge-row after a table removes its last row', `start\n\n${TABLE}\n`, backspaceAfterEnd, 'delete-edge-row', 'start\n\n| a | b |\n| - | - |\n| 1 | 2 |\n'],
    ['delete-edge-row before a table removes its header row', `${TABLE}\n`, deleteBeforeStart, 'delete-edge-row', '| 1 | 2 |\n| - | - |\n| 3 | 4 |\n'],
    ['delete-edge-row on a one-row table removes the table', 'start\n\n| a |\n| - |\n', backspaceAfterEnd, 'delete-edge-row', 'start\n'],
    ['delete-empty-line keeps the table', `${TABLE}\n`, backspaceAfterEnd, 'delete-empty-line', `${TABLE}\n`],
    ['delete-entire on the only block leaves an empty paragraph', `${TABLE}\n`, removing('table'), 'delete-entire', ''],
    ['delete-entire on a quote\'s only code block takes the quote', 'a\n\n> ```\n> x\n> ```\n\nb\n', removing('codeBlock'), 'delete-entire', 'a\n\nb\n'],
    ['delete-last-line removes the last line and its break', '```\nx\ny\n```\n\na\n', deleteBeforeStart, 'delete-last-line', '```\nx\n```\n\na\n'],
    ['delete-last-line on a final empty line removes only the line feed', '```\nx\n\n```\n', deleteBeforeStart, 'delete-last-line', '```\nx\n```\n'],
    ['delete-last-line on one line empties the block', '```\nx\n```\n', deleteBeforeStart, 'delete-last-line', '```\n```\n'],
    ['lift-item on the middle item puts it after the list', '- one\n- two\n- three\n', removing('listItem', 1), 'lift-item', '- one\n- three\n\ntwo\n'],
    ['lift-item on an only item replaces the list', 'a\n\n- one\n\nb\n', removing('listItem'), 'lift-item', 'a\n\none\n\nb\n'],
    ['join-with-previous appends the item to the one before', '- one\n- two\n', removing('listItem', 1), 'join-with-previous', '- one\n\n  two\n'],
    ['delete-entire on a list\'s only item takes the list', 'a\n\n- one\n\nb\n', removing('listItem'), 'delete-entire', 'a\n\nb\n'],
    ['delete-entire on a picture', 'a\n\n![cat](cat.png)\n\nb\n', removing('image'), 'delete-entire', 'a\n\nb\n'],
    ['delete-all after select all and Delete takes everything', `a\n\n${TABLE}\n\n![cat](cat.png)\n\nb\n`, overEverything((g) => press(g.editor, 'Delete')), 'delete-all', ''],
    ['delete-all after typing over select all leaves what was typed', `a\n\n${TABLE}\n\n![cat](cat.png)\n`, overEverything((g) => typeText(g.editor, 'x')), 'delete-all', 'x\n'],
  ] as const)('%s; undo restores the file exactly', (_name, markdown, trigger, choice, expected) => {
    const g = guardedEditor(markdown, made);
    const conflict = conflictOf(g, trigger);
    const before = g.editor.state.doc;
    const beforeMarkdown = g.controller.getMarkdown();
    const tr = buildAction(conflict, choice, g.editor.state);
    expect(tr).not.toBeNull();
    g.editor.view.dispatch(tr!);
    expect(g.controller.getMarkdown()).toBe(expected);
    expect(g.presented).toHaveLength(1);
    undo(g.editor.state, g.editor.view.dispatch);
    expect(g.editor.state.doc.eq(before)).toBe(true);
    expect(g.controller.getMarkdown()).toBe(beforeMarkdown);
  });

  test.each([
    ['an untouched table keeps its exact source', 'text\n\n|a|b|\n|-|-|\n|1|2|\n', 'table', '|a|b|\n|-|-|\n|1|2|'],
    ['a diagram gives its fenced source', 'a\n\n```mermaid\ngraph TD\n```\n', 'mermaid', '```mermaid\ngraph TD\n```'],
    ['a picture gives its Markdown', 'a\n\n![cat](cat.png)\n', 'image', '![cat](cat.png)'],
  ])('merge-as-text on %s, in one paragraph with the cursor at its start', (_name, markdown, type, text) => {
    const g = guardedEditor(markdown, made);
    const target = nodeRange(g.editor, type);
    const conflict = conflictOf(g, removing(type));
    g.editor.view.dispatch(buildAction(conflict, 'merge-as-text', g.editor.state)!);
    const paragraph = g.editor.state.doc.nodeAt(target.from)!;
    expect(paragraph.type.name).toBe('paragraph');
    expect(paragraph.childCount).toBe(1);
    expect(paragraph.textContent).toBe(text);
    expect(g.editor.state.selection.from).toBe(target.from + 1);
  });

  test('lift-item puts the cursor at the start of the lifted paragraph', () => {
    const g = guardedEditor('- one\n- two\n- three\n', made);
    const conflict = conflictOf(g, removing('listItem', 1));
    g.editor.view.dispatch(buildAction(conflict, 'lift-item', g.editor.state)!);
    const { $from } = g.editor.state.selection;
    expect($from.parent.textContent).toBe('two');
    expect($from.parentOffset).toBe(0);
  });

  test.each([
    ['join-with-previous on the first item', '- one\n- two\n', removing('listItem', 0), 'join-with-previous'],
    ['delete-empty-line with no empty line beside', 'a\n\n| x |\n| - |\n\nb\n', removing('table'), 'delete-empty-line'],
    ['delete-edge-row on a code block', 'a\n\n```\nx\n```\n\nb\n', removing('codeBlock'), 'delete-edge-row'],
    ['delete-last-line on an empty code block', 'a\n\n```\n```\n\nb\n', removing('codeBlock'), 'delete-last-line'],
    ['cancel', `${TABLE}\n`, removing('table'), 'cancel'],
  ] as const)('%s changes nothing', (_name, markdown, trigger, choice) => {
    const g = guardedEditor(markdown, made);
    const conflict = conflictOf(g, trigger);
    expect(buildAction(conflict, choice, g.editor.state)).toBeNull();
  });

  test.each([
    ['delete-all once the document has moved on', overEverything((g) => press(g.editor, 'Delete')), 'delete-all'],
    ['an answer to a question whose structure has moved meanwhile', removing('table'), 'delete-entire'],
  ] as const)('%s changes nothing', (_name, trigger, choice) => {
    const g = guardedEditor(`${TABLE}\n\nb\n\n![cat](cat.png)\n`, made);
    const conflict = conflictOf(g, trigger);
    g.editor.commands.insertContentAt(0, { type: 'paragraph', content: [{ type: 'text', text: 'new' }] });
    expect(buildAction(conflict, choice, g.editor.state)).toBeNull();
  });
});
