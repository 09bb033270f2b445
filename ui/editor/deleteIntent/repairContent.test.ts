// @vitest-environment jsdom
import { afterAll, expect, test, vi } from 'vitest';
import { Fragment, Node as PMNode } from '@tiptap/pm/model';
import { EditorState } from '@tiptap/pm/state';
import { createTestEditor } from '../testing/editorKit';
import { repairContent } from './repairContent';

// The check after an answer looks at the nodes the answer touched, never at
// the whole of a large document.

const editor = createTestEditor();
afterAll(() => editor.destroy());

const p = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const table = { type: 'table', content: [{ type: 'tableRow', content: [{ type: 'tableCell', content: [p('c')] }] }] };

test('checking an answer in a document of 5000 blocks visits only what it touched', () => {
  const blocks = Array.from({ length: 5000 }, (_, i) => (i === 2500 ? table : p(`block ${i}`)));
  const state = EditorState.create({ schema: editor.schema, doc: PMNode.fromJSON(editor.schema, { type: 'doc', content: blocks }) });
  let pos = 0;
  for (let i = 0; i < 2500; i++) pos += state.doc.child(i).nodeSize;
  const tr = state.tr.delete(pos, pos + state.doc.child(2500).nodeSize);
  const walk = Fragment.prototype.nodesBetween;
  let visits = 0;
  const spy = vi.spyOn(Fragment.prototype, 'nodesBetween').mockImplementation(function (this: Fragment, from, to, f, start, parent) {
    return walk.call(this, from, to, (...args) => (visits++, f(...args)), start, parent);
  });
  try {
    expect(repairContent(tr)).toBe(true);
  } finally {
    spy.mockRestore();
  }
  expect(visits).toBeLessThan(20);
  expect(tr.doc.childCount).toBe(4999);
});
