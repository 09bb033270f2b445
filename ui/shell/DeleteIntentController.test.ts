// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import type { DeleteIntentSettings } from '../editor/deleteIntent';
import { TextSelection } from '@tiptap/pm/state';
import { DEFAULT_GUARD_SETTINGS, guardedEditor, nodeRange, press } from '../editor/testing/guardKit';
import { DELETE_MESSAGES, DELETE_NOTICE_MS, DeleteIntentController } from './DeleteIntentController.svelte';

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
  vi.useRealTimers();
});

const TABLE = '| a |\n| - |\n| 1 |';
const REMEMBERING = { rememberLastChoice: true };

function world(markdown: string, settings: Partial<DeleteIntentSettings> = {}) {
  let now = 1000;
  const queued: (() => void)[] = [];
  const store = {
    value: { deleteIntent: { ...DEFAULT_GUARD_SETTINGS, ...settings } },
    update: async (patch: { deleteIntent: { rememberLastChoice: boolean } }) => {
      store.value = { deleteIntent: { ...store.value.deleteIntent, ...patch.deleteIntent } };
    },
  };
  let editor: Editor | null = null;
  const intent = new DeleteIntentController({
    settings: store,
    editor: () => editor,
    now: () => now,
    later: (work) => queued.push(work),
  });
  const g = guardedEditor(markdown, made, {}, intent.host());
  editor = g.editor;
  return {
    ...g,
    intent,
    store,
    advance: (ms: number) => (now += ms),
    runLater: () => queued.splice(0).forEach((work) => work()),
    detachEditor: () => (editor = null),
  };
}

/** Backspace in an empty paragraph right after the last table (added when there is none). */
function backspaceAfterTable(w: ReturnType<typeof world>): void {
  let after = -1;
  w.editor.state.doc.forEach((node, offset) => {
    if (node.type.name === 'table') after = offset + node.nodeSize;
  });
  const next = w.editor.state.doc.nodeAt(after);
  if (!next || next.type.name !== 'paragraph' || next.content.size > 0) {
    w.editor.view.dispatch(w.editor.state.tr.insert(after, w.editor.schema.nodes.paragraph.create()));
  }
  w.editor.view.dispatch(w.editor.state.tr.setSelection(TextSelection.create(w.editor.state.doc, after + 1)));
  press(w.editor, 'Backspace');
}

function tableCount(editor: Editor): number {
  let count = 0;
  editor.state.doc.forEach((node) => void (node.type.name === 'table' && count++));
  return count;
}

describe('DeleteIntentController', () => {
  test('a refused deletion opens the question and highlights the table; the answer applies and closes it', () => {
    const w = world(`${TABLE}\n`);
    backspaceAfterTable(w);
    expect(w.intent.view?.scene).toBe('table-backspace');
    w.runLater();
    const target = w.editor.view.dom.querySelector('.qv-delete-target');
    expect(target?.getAttribute('data-delete-target')).toBe('table');
    expect(w.editor.view.dom.querySelector('.qv-delete-edge')).not.toBeNull();
    w.intent.resolve('delete-entire');
    expect(w.intent.view).toBeNull();
    expect(tableCount(w.editor)).toBe(0);
    expect(w.editor.view.dom.querySelector('.qv-delete-target')).toBeNull();
  });

  test('a remembered answer is applied without asking within the window, and asked again after it', () => {
    const w = world(`${TABLE}\n\n${TABLE}\n\n${TABLE}\n`, REMEMBERING);
    backspaceAfterTable(w);
    w.intent.resolve('delete-entire');
    expect(tableCount(w.editor)).toBe(2);

    w.advance(2999);
    backspaceAfterTable(w);
    expect(w.intent.view).toBeNull();
    expect(tableCount(w.editor)).toBe(2);
    w.runLater();
    expect(tableCount(w.editor)).toBe(1);

    w.advance(3001);
    backspaceAfterTable(w);
    expect(w.intent.view?.scene).toBe('table-backspace');
    w.runLater();
    expect(tableCount(w.editor)).toBe(1);
  });

  test.each([
    ['cancel is never remembered', REMEMBERING, 'cancel'],
    ['nothing is remembered with the switch off', { rememberLastChoice: false }, 'delete-entire'],
  ] as const)('%s', (_name, settings, choice) => {
    const w = world(`${TABLE}\n\n${TABLE}\n`, settings);
    backspaceAfterTable(w);
    w.intent.resolve(choice);
    backspaceAfterTable(w);
    expect(w.intent.view).not.toBeNull();
  });

  test('a remembered answer waits while a question is open', () => {
    const w = world(`${TABLE}\n\n${TABLE}\n\n- a\n- b\n- c\n`, REMEMBERING);
    backspaceAfterTable(w);
    w.intent.resolve('delete-entire');
    backspaceAfterTable(w);
    const item = nodeRange(w.editor, 'listItem', 1);
    w.editor.view.dispatch(w.editor.state.tr.delete(item.from, item.to));
    expect(w.intent.view?.scene).toBe('list-backspace');
    w.runLater();
    expect(tableCount(w.editor)).toBe(1);
  });

  test.each([
    ['join-with-previous on the first item', '- one\n- two\n', 'listItem', 'join-with-previous', '已经是列表第一项，没有可合并的上一项'],
    ['merge-as-text on a table', `a\n\n${TABLE}\n`, 'table', 'merge-as-text', DELETE_MESSAGES.mergedAsText],
    ['delete-empty-line without one', `a\n\n${TABLE}\n\nb\n`, 'table', 'delete-empty-line', '这个结构旁边没有空行，未做改动'],
  ])('%s tells what happened', (_name, markdown, type, choice, notice) => {
    const w = world(markdown);
    const range = nodeRange(w.editor, type);
    w.editor.view.dispatch(w.editor.state.tr.delete(range.from, range.to));
    w.intent.resolve(choice);
    expect(w.intent.notice).toBe(notice);
  });

  test('without an editor nothing is deleted and the notice says so; it clears after 4 seconds', () => {
    vi.useFakeTimers();
    const w = world(`${TABLE}\n\nb\n`);
    const range = nodeRange(w.editor, 'table');
    w.editor.view.dispatch(w.editor.state.tr.delete(range.from, range.to));
    w.detachEditor();
    w.intent.resolve('delete-entire');
    expect(w.intent.notice).toBe(DELETE_MESSAGES.noEditor);
    vi.advanceTimersByTime(DELETE_NOTICE_MS);
    expect(w.intent.notice).toBeNull();
  });

  test('cancel closes the question and leaves the document', () => {
    const w = world(`${TABLE}\n`);
    backspaceAfterTable(w);
    const before = w.editor.state.doc;
    w.intent.cancel();
    expect(w.intent.view).toBeNull();
    expect(w.editor.state.doc.eq(before)).toBe(true);
  });

  test('the remember switch writes the setting', async () => {
    const w = world(`${TABLE}\n`);
    expect(w.store.value.deleteIntent.rememberLastChoice).toBe(false);
    await w.intent.setRememberLastChoice(true);
    expect(w.store.value.deleteIntent.rememberLastChoice).toBe(true);
  });
});
