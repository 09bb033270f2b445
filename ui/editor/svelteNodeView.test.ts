// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import { flushSync } from 'svelte';
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { editorEnvironment } from './environment';
import { svelteNodeView } from './svelteNodeView.svelte';
import { createTestEditor } from './testing/editorKit';
import NodeViewProbe from './testing/NodeViewProbe.svelte';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function withProbe(): Editor {
  const env = editorEnvironment({ nodeViews: { mathInline: svelteNodeView(NodeViewProbe, { className: 'qv-probe' }) } });
  editor = createTestEditor(
    { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }, { type: 'mathInline', attrs: { latex: 'x' } }] }] },
    [],
    env,
  );
  return editor;
}

it('draws the node with the component, which follows the node and the selection', () => {
  const e = withProbe();
  const view = e.view.dom.querySelector<HTMLElement>('span.qv-probe')!;
  expect(view.querySelector('.probe')?.textContent).toBe('x');
  expect(view.querySelector('.probe')?.getAttribute('data-selected')).toBe('false');

  e.view.dispatch(e.state.tr.setSelection(NodeSelection.create(e.state.doc, 2)));
  flushSync();
  expect(view.querySelector('.probe')?.getAttribute('data-selected')).toBe('true');
  expect(view.classList.contains('ProseMirror-selectednode')).toBe(true);

  view.querySelector<HTMLButtonElement>('.probe-edit')!.click();
  flushSync();
  expect(e.state.doc.child(0).child(1).attrs.latex).toBe('y^2');
  expect(e.view.dom.querySelector('span.qv-probe .probe')?.textContent).toBe('y^2');
});

it('draws each such node once and leaves the HTML form to the node', () => {
  const e = withProbe();
  expect(e.getHTML()).toContain('data-type="mathInline"');
  expect(e.view.dom.querySelectorAll('span.qv-probe')).toHaveLength(1);
});
