// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { cursorAtEndOf, loadedEditor, typeText } from '../editor/testing/editorKit';
import { Outline } from './Outline.svelte';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

const TEXT = '# Guide\n\nIntro.\n\n## Install\n\nSteps.\n\n### On Linux\n\nApt.\n\n## Use\n\nWords.\n';

function outlineOf(text: string) {
  const { controller, editor } = loadedEditor(text, editors);
  const outline = new Outline(controller);
  const shown = () => outline.rows.map((row) => `${'  '.repeat(row.depth)}${row.text}`);
  return { controller, editor, outline, shown };
}

describe('the outline of the open document', () => {
  it('follows the headings as they are typed and the cursor from section to section', () => {
    const { editor, outline, shown } = outlineOf(TEXT);
    expect(shown()).toEqual(['Guide', '  Install', '    On Linux', '  Use']);
    const rowsBefore = outline.rows;
    cursorAtEndOf(editor, 'Apt.');
    expect(outline.currentRow).toBe(2);
    typeText(editor, ' More.');
    expect(outline.rows).toBe(rowsBefore);

    editor.commands.splitBlock();
    typeText(editor, '### On Windows');
    expect(shown()).toEqual(['Guide', '  Install', '    On Linux', '    On Windows', '  Use']);
    expect(outline.currentRow).toBe(3);
  });

  it('collapses a level, marking the collapsed heading for the cursor hidden under it', () => {
    const { editor, outline, shown } = outlineOf(TEXT);
    cursorAtEndOf(editor, 'Apt.');
    outline.toggle(outline.rows[1]);
    expect(shown()).toEqual(['Guide', '  Install', '  Use']);
    expect(outline.currentRow).toBe(1);
    outline.toggle(outline.rows[2]);
    expect(shown()).toEqual(['Guide', '  Install', '  Use']);
    outline.toggle(outline.rows[1]);
    expect(shown()).toEqual(['Guide', '  Install', '    On Linux', '  Use']);
  });

  it('goes to a heading from a row, and the keyboard walks the tree', () => {
    const { editor, outline } = outlineOf(TEXT);
    outline.goTo(outline.rows[3]);
    expect(editor.state.selection.$head.parent.textContent).toBe('Use');
    expect(outline.currentRow).toBe(3);
    expect(outline.selectedRow).toBe(3);

    outline.moveSelection(-2);
    expect(outline.selectedRow).toBe(1);
    outline.stepOut();
    expect(outline.rows[1].collapsed).toBe(true);
    outline.stepOut();
    expect(outline.selectedRow).toBe(0);
    outline.moveSelection(1);
    outline.stepIn();
    expect(outline.rows[1].collapsed).toBe(false);
    outline.stepIn();
    expect(outline.selectedRow).toBe(2);
  });

  it('is empty for a document without headings', () => {
    const { outline } = outlineOf('Only words.\n');
    expect(outline.isEmpty).toBe(true);
    outline.moveSelection(1);
    expect(outline.selectedRow).toBe(-1);
  });
});
