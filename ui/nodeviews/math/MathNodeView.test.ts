// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import { undoDepth } from '@tiptap/pm/history';
import { editorEnvironment } from '../../editor/environment';
import { formulaViewAt } from '../../editor/formulaViews';
import { createTestEditor, pressKey } from '../../editor/testing/editorKit';
import { loadLatex } from '../../render';
import { mathBlockView, mathInlineView } from './MathNodeView';

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

beforeAll(() => loadLatex());

const NODE_VIEWS = { mathInline: mathInlineView, mathBlock: mathBlockView };

function document_(inline: string, block: string): JSONContent {
  return {
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'a ' }, { type: 'mathInline', attrs: { latex: inline } }] },
      { type: 'mathBlock', attrs: { latex: block } },
    ],
  };
}

/** An editor with one inline formula and one display formula, drawn by the math view. */
function formulas(inline = 'x^2', block = 'y_1') {
  const editor = createTestEditor(document_(inline, block), [], editorEnvironment({ nodeViews: NODE_VIEWS }));
  made.push(editor);
  const element = (kind: 'inline' | 'block') => editor.view.dom.querySelector<HTMLElement>(`[data-testid="math-${kind}"]`)!;
  const field = (kind: 'inline' | 'block') =>
    editor.view.dom.querySelector<HTMLInputElement | HTMLTextAreaElement>(`[data-testid="math-${kind}-source"]`);
  const latex = () => [editor.state.doc.child(0).child(1).attrs.latex, editor.state.doc.child(1).attrs.latex];
  const open = (kind: 'inline' | 'block') => {
    element(kind).dispatchEvent(new MouseEvent('click', { bubbles: true }));
    return field(kind)!;
  };
  const key = (target: Element, key: string, init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  };
  return { editor, element, field, latex, open, key };
}

describe('the math view draws the formula', () => {
  it('typesets both kinds into elements the context menu and the tests find', () => {
    const f = formulas();
    const inline = f.element('inline');
    const block = f.element('block');
    expect([inline.tagName, inline.className, inline.dataset.type, inline.contentEditable]).toEqual(['SPAN', 'qv-math-inline', 'mathInline', 'false']);
    expect([block.tagName, block.className, block.dataset.type, block.contentEditable]).toEqual(['DIV', 'qv-math-block', 'mathBlock', 'false']);
    expect(inline.querySelector(':scope > .katex')).not.toBeNull();
    expect(inline.querySelector('.katex-display')).toBeNull();
    expect(block.querySelector(':scope > .katex-display')).not.toBeNull();
    expect(block.querySelector('annotation')?.textContent).toBe('y_1');
  });

  it.each([
    ['an unclosed brace', '\\frac{1', "公式错误：KaTeX parse error: Unexpected end of input in a macro argument, expected '}' at end of input: \\frac{1"],
    ['an empty formula', '', '公式错误：公式内容为空'],
    ['a blank formula', '  ', '公式错误：公式内容为空'],
  ])('shows the error face for %s, with the raw source', (_name, source, message) => {
    const f = formulas(source, source);
    for (const kind of ['inline', 'block'] as const) {
      const element = f.element(kind);
      expect(element.querySelector(':scope > .qv-math-error')?.textContent).toBe(message);
      expect(element.querySelector(':scope > .qv-math-source')?.textContent).toBe(source);
      expect(element.textContent).toBe(`${message} ${source}`);
    }
  });

  it('opens an empty field on a click on an empty formula', () => {
    const f = formulas('', '');
    const field = f.open('inline');
    expect(field.value).toBe('');
    expect(document.activeElement).toBe(field);
  });
});

describe('editing a formula in its source field', () => {
  it('opens a field holding the whole source, selected, in place of the typeset form', () => {
    const f = formulas();
    const inline = f.open('inline') as HTMLInputElement;
    expect([inline.tagName, inline.className, inline.value, inline.spellcheck]).toEqual(['INPUT', 'qv-input qv-math-source', 'x^2', false]);
    expect([inline.selectionStart, inline.selectionEnd]).toEqual([0, 3]);
    expect(f.element('inline').children).toHaveLength(1);

    const block = f.open('block') as HTMLTextAreaElement;
    expect([block.tagName, block.className, block.rows]).toEqual(['TEXTAREA', 'qv-textarea qv-math-source', 3]);
    expect(document.activeElement).toBe(block);
  });

  it.each([
    ['inline', 'Enter', {}, true],
    ['inline', 'Enter', { shiftKey: true }, false],
    ['block', 'Enter', {}, false],
    ['block', 'Enter', { ctrlKey: true }, true],
    ['block', 'Enter', { metaKey: true }, true],
    ['inline', 'Enter', { isComposing: true }, false],
  ] as const)('%s field: %s %o commits: %s', (kind, name, init, commits) => {
    const f = formulas();
    const field = f.open(kind);
    field.value = 'z';
    const event = f.key(field, name, init);
    expect(event.defaultPrevented).toBe(commits);
    expect(f.field(kind) !== null).toBe(!commits);
    const expected = kind === 'inline' ? ['z', 'y_1'] : ['x^2', 'z'];
    expect(f.latex()).toEqual(commits ? expected : ['x^2', 'y_1']);
    if (commits) expect(f.element(kind).querySelector('annotation')?.textContent).toBe('z');
  });

  it('commits as one undoable step', () => {
    const f = formulas();
    const field = f.open('block');
    field.value = '\\sqrt{2}';
    f.key(field, 'Enter', { ctrlKey: true });
    expect(f.latex()).toEqual(['x^2', '\\sqrt{2}']);
    expect(f.element('block').dataset.latex).toBe('\\sqrt{2}');
    f.editor.commands.undo();
    expect(f.latex()).toEqual(['x^2', 'y_1']);
    expect(f.element('block').querySelector('annotation')?.textContent).toBe('y_1');
    expect(f.element('block').dataset.latex).toBe('y_1');
  });

  it('restores the old source on Escape even after the text changed', () => {
    const f = formulas();
    const field = f.open('inline');
    field.value = 'changed';
    expect(f.key(field, 'Escape').defaultPrevented).toBe(true);
    expect(f.field('inline')).toBeNull();
    expect(f.latex()).toEqual(['x^2', 'y_1']);
    expect(f.element('inline').querySelector('annotation')?.textContent).toBe('x^2');
  });

  it('commits when the field loses focus', () => {
    const f = formulas();
    const field = f.open('block');
    field.value = 'w';
    field.blur();
    expect(f.latex()).toEqual(['x^2', 'w']);
    expect(f.field('block')).toBeNull();
  });

  it('leaves the document and the undo history alone when the source is unchanged', () => {
    const f = formulas();
    const before = f.editor.state.doc;
    const depth = undoDepth(f.editor.state);
    f.key(f.open('inline'), 'Enter');
    expect(f.editor.state.doc).toBe(before);
    expect(undoDepth(f.editor.state)).toBe(depth);
    expect(f.element('inline').querySelector('.katex')).not.toBeNull();
  });

  it('keeps keys typed in the field away from the editor', () => {
    const f = formulas();
    const before = f.editor.state.doc;
    const field = f.open('inline');
    f.key(field, 'Backspace');
    f.key(field, 'b', { ctrlKey: true });
    expect(f.editor.state.doc).toBe(before);
  });

  it('keeps the open field when the node changes under it, and shows the new source on Escape', () => {
    const f = formulas();
    const field = f.open('inline');
    field.value = 'typing';
    f.editor.view.dispatch(f.editor.state.tr.setNodeMarkup(3, undefined, { latex: 'q' }));
    expect(f.field('inline')).toBe(field);
    expect(field.value).toBe('typing');
    f.key(field, 'Escape');
    expect(f.element('inline').querySelector('annotation')?.textContent).toBe('q');
  });

  it.each([
    [5, 0, false],
    [0, -5, false],
    [3, 2, false],
    [3, 1, true],
    [4, 0, true],
  ])('a press moved by (%i, %i) px before the click opens the field: %s', (dx, dy, opens) => {
    const f = formulas();
    const element = f.element('inline');
    element.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, screenX: 100, screenY: 200 }));
    element.dispatchEvent(new MouseEvent('click', { bubbles: true, screenX: 100 + dx, screenY: 200 + dy }));
    expect(f.field('inline') !== null).toBe(opens);
  });

  it('opens on Enter while the formula is selected, and Enter elsewhere goes on as usual', () => {
    const f = formulas();
    f.editor.commands.setNodeSelection(f.editor.state.doc.child(0).nodeSize);
    expect(pressKey(f.editor, 'Enter')).toBe(true);
    expect(document.activeElement).toBe(f.field('block'));
    f.editor.commands.setTextSelection(1);
    const blocks = f.editor.state.doc.childCount;
    expect(pressKey(f.editor, 'Enter')).toBe(true);
    expect(f.editor.state.doc.childCount).toBe(blocks + 1);
    expect(f.field('inline')).toBeNull();
  });

  it('opens from outside through the element the context menu was opened over', () => {
    const f = formulas();
    const inner = f.element('block').querySelector('.katex')!;
    formulaViewAt(inner)!.startEdit();
    formulaViewAt(inner)?.startEdit();
    expect(f.field('block')?.value).toBe('y_1');
    expect(formulaViewAt(f.editor.view.dom.querySelector('p'))).toBeNull();
  });
});

describe('while KaTeX is loading', () => {
  it('shows the source, then typesets it once KaTeX has arrived', async () => {
    vi.resetModules();
    const { mathBlockView: freshBlock, mathInlineView: freshInline } = await import('./MathNodeView');
    const { loadLatex: freshLoad, latexReady } = await import('../../render');
    expect(latexReady()).toBe(false);
    const editor = createTestEditor(
      document_('x^2', 'y_1'),
      [],
      editorEnvironment({ nodeViews: { mathInline: freshInline, mathBlock: freshBlock } }),
    );
    made.push(editor);
    const inline = editor.view.dom.querySelector<HTMLElement>('[data-testid="math-inline"]')!;
    const block = editor.view.dom.querySelector<HTMLElement>('[data-testid="math-block"]')!;
    expect([inline.textContent, block.textContent]).toEqual(['x^2', 'y_1']);
    block.click();

    await freshLoad();
    expect(inline.querySelector('.katex annotation')?.textContent).toBe('x^2');
    // The open field is left alone.
    expect(block.querySelector('textarea')?.value).toBe('y_1');
  });
});
