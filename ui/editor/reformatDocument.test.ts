// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import type { Node as PMNode } from '@tiptap/pm/model';
import { EditorController } from './EditorController.svelte';
import { DEFERRED_BLOCKS, forEachBlock } from './deferredBlocks';
import { applyReformat, planReformat } from './reformatDocument';
import { createTestEditor, loadedEditor } from './testing/editorKit';
import { SteppedReader } from './testing/steppedReader';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

function blocks(editor: Editor): PMNode[] {
  const list: PMNode[] = [];
  forEachBlock(editor.state.doc, (node) => list.push(node));
  return list;
}

function reformat(editor: Editor): number {
  const plan = planReformat(editor.state)!;
  const tr = applyReformat(editor.state, plan);
  if (tr) editor.view.dispatch(tr);
  return plan.changed.length;
}

describe('reformatting the open document', () => {
  it('rewrites the changed blocks in one undo step that brings back the original bytes', () => {
    const text = ['Title\r\n=====', 'Kept as it is.', '*  a\r\n*  b', '<div>\r\nraw\r\n</div>', 'Some __bold__.'].join('\r\n\r\n\r\n') + '\r\n';
    const { controller, editor } = loadedEditor(text, editors);
    const before = blocks(editor);
    expect(reformat(editor)).toBe(5);
    expect(controller.getMarkdown()).toBe('# Title\r\n\r\nKept as it is.\r\n\r\n- a\r\n- b\r\n\r\n<div>\r\nraw\r\n</div>\r\n\r\nSome **bold**.\r\n');
    undo(editor.state, editor.view.dispatch);
    expect(controller.getMarkdown()).toBe(text);
    expect(blocks(editor)).toEqual(before);
    expect(editor.can().undo()).toBe(false);
  });

  it('leaves the blocks that do not change the very same nodes', () => {
    const { editor } = loadedEditor('# Title\n\nPlain.\n\n* x\n\nMore plain.\n', editors);
    const before = blocks(editor);
    expect(reformat(editor)).toBe(1);
    const after = blocks(editor);
    expect(after.map((node, index) => node === before[index])).toEqual([true, true, false, true]);
  });

  it('reaches blocks not drawn yet', () => {
    const sections: string[] = [];
    for (let i = 0; i < 1600; i += 1) {
      const strong = i % 160 === 159 ? '__strong__' : 'plain';
      sections.push(`## Part ${i}\n\nFiller paragraph ${i} that runs on for a while with ${strong} words and more words.`);
    }
    const text = `${sections.join('\n\n')}\n`;
    const { controller, editor } = loadedEditor(text, editors);
    let containers = 0;
    editor.state.doc.forEach((node) => (containers += node.type.name === DEFERRED_BLOCKS ? 1 : 0));
    expect(containers).toBeGreaterThan(0);
    expect(reformat(editor)).toBe(10);
    expect(controller.getMarkdown()).toBe(text.replaceAll('__strong__', '**strong**'));
    undo(editor.state, editor.view.dispatch);
    expect(controller.getMarkdown()).toBe(text);
  });

  it('has no plan while part of the file is still unread', async () => {
    const reader = new SteppedReader({ readWholeBelow: 2_000, head: 600, tail: 300, step: 900, piece: 128, readAhead: 2_000 });
    const controller = new EditorController(reader);
    const editor = createTestEditor();
    editors.push(editor);
    controller.setEditor(editor);
    const text = Array.from({ length: 200 }, (_, i) => `Paragraph ${i} with __strong__ words.`).join('\n\n') + '\n';
    controller.setMarkdown(text);
    await new Promise((done) => setTimeout(done, 0));
    expect(planReformat(editor.state)).toBeNull();
    while (reader.next());
    expect(planReformat(editor.state)?.changed.length).toBe(200);
  });

  it('applies nothing once a planned block has changed', () => {
    const { controller, editor } = loadedEditor('Some __bold__.\n', editors);
    const plan = planReformat(editor.state)!;
    editor.commands.setTextSelection(1);
    editor.commands.insertContent('New. ');
    expect(applyReformat(editor.state, plan)).toBeNull();
    expect(controller.getMarkdown()).toBe('New. Some __bold__.\n');
  });
});
