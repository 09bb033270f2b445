// @vitest-environment jsdom
import { afterAll, describe, expect, test } from 'vitest';
import { Node as PMNode } from '@tiptap/pm/model';
import { createTestEditor } from '../testing/editorKit';
import { buildConflict } from './buildConflict';
import type { DeleteDirection, DeleteHit } from './deleteConflict';

const editor = createTestEditor();
afterAll(() => editor.destroy());

// A paragraph, a code block holding "a\nbc" at 3..9, a paragraph.
const doc = PMNode.fromJSON(editor.schema, {
  type: 'doc',
  content: [
    { type: 'paragraph', content: [{ type: 'text', text: 'x' }] },
    { type: 'codeBlock', content: [{ type: 'text', text: 'a\nbc' }] },
    { type: 'paragraph', content: [{ type: 'text', text: 'y' }] },
  ],
});

const hit = (nodeType: string, from = 3, to = 9, direction?: DeleteDirection): DeleteHit => ({ nodeType, from, to, direction });

describe('the question for a list of hits', () => {
  test.each([
    ['a table, Backspace', [hit('table')], 'backspace', 'table-backspace'],
    ['a table, Delete', [hit('table')], 'delete', 'table-delete'],
    ['a table beside a deleted line after it, no key', [hit('table', 3, 9, 'delete')], null, 'table-delete'],
    ['a picture', [hit('image')], 'delete', 'image-backspace'],
    ['a diagram', [hit('mermaid')], null, 'diagram-backspace'],
    ['a task item', [hit('taskItem')], null, 'list-backspace'],
    ['a code block', [hit('codeBlock')], null, 'code-block-backspace'],
    ['a block quote', [hit('blockquote')], null, 'generic-structural'],
    ['a table in a block quote: the table first', [hit('blockquote', 0, 12), hit('table', 3, 9)], 'backspace', 'table-backspace'],
    ['a rule and a table apart: both at once', [hit('horizontalRule', 0, 1), hit('table', 5, 9)], 'backspace', 'several-structures'],
  ] as const)('%s', (_name, hits, key, scene) => {
    expect(buildConflict(hits, key, { from: 1, to: 1 }, doc).scene).toBe(scene);
  });

  test.each([
    ['after the structure', 10, 'table-backspace'],
    ['before it', 1, 'table-delete'],
    ['across it', 4, 'table-backspace'],
  ])('without a key, a selection %s decides the side', (_name, at, scene) => {
    expect(buildConflict([hit('table')], null, { from: at, to: at }, doc).scene).toBe(scene);
  });

  test('a code block is highlighted with its last line', () => {
    const conflict = buildConflict([hit('codeBlock')], 'backspace', { from: 10, to: 10 }, doc);
    expect(conflict.highlight).toEqual([{ from: 3, to: 9 }, { from: 6, to: 8 }]);
    expect(conflict.ranges).toEqual([{ nodeType: 'codeBlock', from: 3, to: 9 }]);
  });

  test('the choices are copies: changing one changes no later question', () => {
    const first = buildConflict([hit('mermaid')], null, { from: 1, to: 1 }, doc);
    first.candidates[0].label = 'changed';
    expect(buildConflict([hit('mermaid')], null, { from: 1, to: 1 }, doc).candidates[0].label).toBe('删除整个图表');
  });
});
