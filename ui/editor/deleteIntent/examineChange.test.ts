// @vitest-environment jsdom
import { afterAll, describe, expect, test, vi } from 'vitest';
import { Fragment, Node as PMNode } from '@tiptap/pm/model';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import { createTestEditor } from '../testing/editorKit';
import { DEFAULT_GUARD_SETTINGS } from '../testing/guardKit';
import { examineChange } from './examineChange';
import { RecentKey } from './recentKey';

// The filter runs on every transaction of a document that may hold thousands
// of blocks: it may look at what a change replaces, never at the rest.

const editor = createTestEditor();
afterAll(() => editor.destroy());

const BLOCKS = 5000;
const host = { settings: () => DEFAULT_GUARD_SETTINGS, present: () => {} };

function largeState(): EditorState {
  const blocks = [];
  for (let i = 0; i < BLOCKS; i++) {
    blocks.push(
      i % 50 === 25
        ? { type: 'codeBlock', content: [{ type: 'text', text: `code ${i}` }] }
        : { type: 'paragraph', content: [{ type: 'text', text: `paragraph number ${i}` }] },
    );
  }
  const doc = PMNode.fromJSON(editor.schema, { type: 'doc', content: blocks });
  return EditorState.create({ doc, schema: editor.schema });
}

function startOfBlock(state: EditorState, index: number): number {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += state.doc.child(i).nodeSize;
  return pos;
}

/** How many nodes the guard's walks visit while examining `tr`. */
function visitsWhileExamining(state: EditorState, tr: Transaction, key: RecentKey = new RecentKey()): number {
  const walk = Fragment.prototype.nodesBetween;
  let visits = 0;
  const spy = vi.spyOn(Fragment.prototype, 'nodesBetween').mockImplementation(function (this: Fragment, from, to, f, start, parent) {
    return walk.call(this, from, to, (...args) => (visits++, f(...args)), start, parent);
  });
  try {
    examineChange(tr, state, key, host);
  } finally {
    spy.mockRestore();
  }
  return visits;
}

describe('the cost of examining a change in a document of 5000 blocks', () => {
  const state = largeState();
  const middle = startOfBlock(state, BLOCKS / 2) + 5;

  test('typing a letter visits no node', () => {
    expect(visitsWhileExamining(state, state.tr.insertText('x', middle))).toBe(0);
  });

  test('deleting a letter with Backspace visits only its paragraph', () => {
    const key = new RecentKey();
    key.record({ key: 'Backspace', keyCode: 8, isComposing: false });
    expect(visitsWhileExamining(state, state.tr.delete(middle - 1, middle), key)).toBeLessThanOrEqual(10);
  });

  test('deleting across three blocks visits only those blocks', () => {
    const from = startOfBlock(state, 10) + 3;
    const to = startOfBlock(state, 13) + 3;
    expect(visitsWhileExamining(state, state.tr.delete(from, to))).toBeLessThanOrEqual(30);
  });

  test('still finds a code block a deletion swallows far down the document', () => {
    const from = startOfBlock(state, 4975) - 1;
    const to = startOfBlock(state, 4976) + 1;
    const conflict = examineChange(state.tr.delete(from, to), state, new RecentKey(), host);
    expect(conflict?.scene).toBe('code-block-backspace');
  });
});
