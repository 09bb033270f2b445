// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { AllSelection } from '@tiptap/pm/state';
import { hasSelectedText } from './floatingAnchors';
import { loadedEditor } from './testing/editorKit';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

it.each([
  ['a word', 5, 10, true],
  ['spaces only', 4, 5, false],
  ['across blocks, spaces at the ends', 10, 14, true],
  ['nothing', 5, 5, false],
] as const)('text selected: %s', (_name, from, to, expected) => {
  const { editor } = loadedEditor('say hello   \n\n  x y\n', made);
  editor.commands.setTextSelection({ from, to });
  expect(hasSelectedText(editor.state)).toBe(expected);
});

it('counts the whole document selected, not a selected node', () => {
  const { editor } = loadedEditor('say hello\n\n---\n', made);
  editor.view.dispatch(editor.state.tr.setSelection(new AllSelection(editor.state.doc)));
  expect(hasSelectedText(editor.state)).toBe(true);
  editor.commands.setNodeSelection(11);
  expect(editor.state.selection.toJSON()).toMatchObject({ type: 'node' });
  expect(hasSelectedText(editor.state)).toBe(false);
});
