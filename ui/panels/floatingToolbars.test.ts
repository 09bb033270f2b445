// @vitest-environment jsdom
import { flushSync, mount, unmount, type Component } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { CellSelection } from '@tiptap/pm/tables';
import type { ActionContext } from '../actions/actionContext';
import { PAGE_ACTIONS } from '../actions/pageActions';
import { shortcutFor } from '../actions/shortcuts';
import { loadedEditor } from '../editor/testing/editorKit';
import { Notices } from '../shell/Notices.svelte';
import { UiPanels } from '../shell/UiPanels.svelte';
import { BLUR_HIDE_MS, floatingToolbarFocus, nextToolbarIndex } from './floatingToolbar.svelte';
import SelectionBubble from './SelectionBubble.svelte';
import TableToolbar from './TableToolbar.svelte';
import AppProbe from './testing/AppProbe.svelte';

// The DOM implementation measures nothing; the toolbars only need the observer to exist.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

const made: Editor[] = [];
const mounted: Record<string, unknown>[] = [];
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  for (const component of mounted.splice(0)) void unmount(component);
  for (const editor of made.splice(0)) editor.destroy();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

const DOC = 'say hello there\n\n| A | B |\n| - | - |\n| 1 | 2 |\n';

/** The two floating toolbars drawn over an editor whose focus the test decides. */
function page() {
  const { controller, editor } = loadedEditor(DOC, made);
  let focused = true;
  editor.view.hasFocus = () => focused;
  const panels = new UiPanels();
  const context = { controller, panels, notices: new Notices() } as unknown as ActionContext;
  context.floatingToolbars = floatingToolbarFocus(() => document);
  const services = { actions: PAGE_ACTIONS, actionContext: context, controller, panels };
  for (const component of [SelectionBubble, TableToolbar] as Component[]) {
    const target = document.createElement('div');
    document.body.appendChild(target);
    mounted.push(mount(AppProbe, { target, props: { services: services as never, component } }));
  }
  flushSync();
  const find = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const button = (id: string) => document.querySelector<HTMLButtonElement>(`[data-action="${id}"]`);
  const select = (from: number, to: number) => {
    editor.commands.setTextSelection({ from, to });
    flushSync();
  };
  const blur = () => {
    focused = false;
    editor.emit('blur', { editor, event: new FocusEvent('blur'), transaction: editor.state.tr });
    flushSync();
  };
  const wait = (ms: number) => {
    vi.advanceTimersByTime(ms);
    flushSync();
  };
  /** Position inside the cell whose text is `text`. */
  const cell = (text: string) => {
    let found = -1;
    editor.state.doc.descendants((node, pos) => {
      if (found < 0 && node.type.spec.tableRole?.includes('cell') && node.textContent === text) found = pos + 2;
      return found < 0;
    });
    return found;
  };
  return { controller, editor, panels, find, button, select, blur, wait, cell };
}

describe('the selection bubble', () => {
  it('shows over selected text, above it, with the mark buttons of the action table', () => {
    const p = page();
    expect(p.find('selection-bubble')).toBeNull();
    p.select(5, 10);
    const bubble = p.find('selection-bubble')!;
    expect(bubble.getAttribute('aria-label')).toBe('选中文字工具栏');
    expect(bubble.getAttribute('aria-keyshortcuts')).toBe('Alt+F10');
    expect(bubble.dataset.placement).toBeDefined();
    const ids = [...bubble.querySelectorAll('button')].map((b) => [b.dataset.action, b.title]);
    expect(ids).toEqual([
      ['bold', '加粗（Ctrl+B）'],
      ['italic', '斜体（Ctrl+I）'],
      ['strike', '删除线'],
      ['code', '行内代码（Ctrl+E）'],
      ['highlight', '高亮'],
      ['link', '插入/编辑链接（Ctrl+K）'],
    ]);
  });

  it('does not show for a selection of spaces only', () => {
    const p = page();
    p.select(4, 5);
    expect(p.find('selection-bubble')).toBeNull();
  });

  it('a click on a button shortly after the editor lost focus still marks the text', () => {
    const p = page();
    p.select(5, 10);
    p.blur();
    p.wait(BLUR_HIDE_MS - 50);
    p.button('bold')!.click();
    flushSync();
    expect(p.editor.isActive('bold')).toBe(true);
    expect(p.button('bold')!.getAttribute('aria-pressed')).toBe('true');
  });

  it('hides once the editor has been without focus for a moment', () => {
    const p = page();
    p.select(5, 10);
    p.blur();
    p.wait(BLUR_HIDE_MS - 50);
    expect(p.find('selection-bubble')).not.toBeNull();
    p.wait(51);
    expect(p.find('selection-bubble')).toBeNull();
  });

  it('offers unlinking only in a link, and its link button opens the dialog with the selection', () => {
    const p = page();
    p.select(5, 10);
    expect(p.button('unlink')).toBeNull();
    p.button('link')!.click();
    expect(p.panels.linkDialog).toEqual({ open: true, initial: { href: '', text: 'hello' } });
    p.editor.chain().setLink({ href: 'https://h.example' }).run();
    flushSync();
    p.button('unlink')!.click();
    flushSync();
    expect(p.editor.getHTML()).not.toContain('href');
  });
});

describe('the table toolbar', () => {
  it('shows while the cursor is in a table, with its buttons in order', () => {
    const p = page();
    p.select(2, 2);
    expect(p.find('table-toolbar')).toBeNull();
    p.select(p.cell('2'), p.cell('2'));
    const toolbar = p.find('table-toolbar')!;
    expect(toolbar.getAttribute('aria-label')).toBe('表格工具栏');
    expect([...toolbar.querySelectorAll('button')].map((b) => b.dataset.action)).toEqual([
      'table-add-row-before',
      'table-add-row-after',
      'table-delete-row',
      'table-add-column-before',
      'table-add-column-after',
      'table-delete-column',
      'table-toggle-header-row',
      'table-merge-cells',
      'table-split-cell',
      'table-align-left',
      'table-align-center',
      'table-align-right',
      'table-align-clear',
      'table-delete',
    ]);
    expect(p.button('table-merge-cells')!.disabled).toBe(true);
    expect(p.button('table-add-row-after')!.textContent!.trim()).toBe('下方插行');
  });

  it('enables merging once two cells are selected', () => {
    const p = page();
    p.select(p.cell('1'), p.cell('1'));
    const { doc } = p.editor.state;
    p.editor.view.dispatch(p.editor.state.tr.setSelection(CellSelection.create(doc, p.cell('1') - 2, p.cell('2') - 2)));
    flushSync();
    expect(p.button('table-merge-cells')!.disabled).toBe(false);
  });
});

describe('keyboard access', () => {
  it('Alt+F10 is the key of moving into the floating toolbar, Ctrl+F10 is not', () => {
    const key = (ctrlKey: boolean, altKey: boolean) =>
      shortcutFor({ key: 'F10', ctrlKey, altKey, metaKey: false, shiftKey: false, target: document.body }, PAGE_ACTIONS);
    expect(key(false, true)).toBe('focus-floating-toolbar');
    expect(key(true, false)).toBeNull();
  });

  it('focus goes into the shown toolbar, arrows move along it, Escape goes back to the editor', () => {
    const p = page();
    const focusEditor = vi.spyOn(p.controller, 'focus');
    p.select(p.cell('2'), p.cell('2') + 0);
    p.editor.commands.setTextSelection({ from: p.cell('1'), to: p.cell('1') + 1 });
    flushSync();
    const focus = floatingToolbarFocus(() => document);
    expect(focus.isShown()).toBe(true);
    expect(focus.focusNext()).toBe(true);
    const bubble = p.find('selection-bubble')!;
    expect(document.activeElement).toBe(p.button('bold'));
    bubble.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    expect(document.activeElement).toBe(p.button('italic'));
    // Ctrl+B from inside the bubble reaches the editor's keys.
    bubble.dispatchEvent(new KeyboardEvent('keydown', { key: 'b', ctrlKey: true, bubbles: true, cancelable: true }));
    flushSync();
    expect(p.editor.isActive('bold')).toBe(true);
    expect(document.activeElement).toBe(p.button('italic'));
    // Focus in a toolbar keeps it shown although the editor has lost it.
    p.blur();
    p.wait(BLUR_HIDE_MS * 2);
    expect(p.find('selection-bubble')).not.toBeNull();
    expect(focus.focusNext()).toBe(true);
    expect(p.find('table-toolbar')!.contains(document.activeElement)).toBe(true);
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(focusEditor).toHaveBeenCalled();
  });

  it.each([
    ['ArrowRight', 0, 3, 1],
    ['ArrowRight', 2, 3, 0],
    ['ArrowLeft', 0, 3, 2],
    ['ArrowLeft', -1, 3, 2],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['Enter', 0, 3, null],
  ] as const)('%s from %i of %i goes to %s', (key, from, count, expected) => {
    expect(nextToolbarIndex(key, from, count)).toBe(expected);
  });
});
