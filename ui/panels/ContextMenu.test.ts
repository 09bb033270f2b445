// @vitest-environment jsdom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ContextMenuItem } from '../editor/contextMenu/contextMenuItem';
import { ContextMenu as ContextMenuStore } from '../shell/ContextMenu.svelte';
import ContextMenu from './ContextMenu.svelte';
import AppProbe from './testing/AppProbe.svelte';

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) void unmount(mounted);
  mounted = null;
  document.body.innerHTML = '';
});

/** The popup drawn for a store, in a window of 800 × 600, each menu measuring 200 × 150. */
function drawMenu() {
  Object.defineProperty(window, 'innerWidth', { value: 800, configurable: true });
  Object.defineProperty(window, 'innerHeight', { value: 600, configurable: true });
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({
    left: 0, top: 0, right: 200, bottom: 150, width: 200, height: 150, x: 0, y: 0, toJSON: () => ({}),
  });
  const contextMenu = new ContextMenuStore();
  const focusEditor = vi.fn();
  const controller = { editor: { view: { focus: focusEditor } } };
  const target = document.createElement('div');
  document.body.appendChild(target);
  mounted = mount(AppProbe, { target, props: { services: { contextMenu, controller: controller as never }, component: ContextMenu } });
  flushSync();
  const menu = () => document.querySelector<HTMLElement>('[data-testid="context-menu"]');
  const entries = () => [...document.querySelectorAll<HTMLButtonElement>('[data-testid="context-menu-item"]')];
  const active = () => entries().find((entry) => entry.classList.contains('is-active'))?.dataset.action ?? null;
  const key = (name: string) => {
    const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true });
    menu()!.dispatchEvent(event);
    flushSync();
    return event.defaultPrevented;
  };
  const open = (x: number, y: number, items: ContextMenuItem[]) => {
    contextMenu.open(x, y, items);
    flushSync();
  };
  return { contextMenu, focusEditor, menu, entries, active, key, open };
}

const item = (id: string, extra: Partial<ContextMenuItem> = {}): ContextMenuItem => ({ id, label: `label ${id}`, run: () => {}, ...extra });

describe('the context menu popup', () => {
  it('shows the entries at the pointer, below and aligned to its start, and takes the keyboard', () => {
    const popup = drawMenu();
    expect(popup.menu()).toBeNull();
    popup.open(100, 120, [
      item('cut', { icon: 'eraser', shortcut: 'Ctrl+X', disabled: true }),
      item('paste', { icon: 'file-plus' }),
      item('all', { separatorBefore: true, danger: true }),
    ]);
    const menu = popup.menu()!;
    expect([menu.getAttribute('role'), menu.getAttribute('aria-label'), menu.dataset.placement]).toEqual(['menu', '上下文菜单', 'bottom']);
    expect([menu.style.left, menu.style.top]).toEqual(['100px', '122px']);
    expect(document.activeElement).toBe(menu);
    expect(popup.entries().map((entry) => [entry.dataset.action, entry.dataset.item, entry.getAttribute('role'), entry.disabled])).toEqual([
      ['cut', 'cut', 'menuitem', true],
      ['paste', 'paste', 'menuitem', false],
      ['all', 'all', 'menuitem', false],
    ]);
    const [cut, , all] = popup.entries();
    expect(cut.textContent).toContain('Ctrl+X');
    expect(cut.querySelector('.qv-icon')!.getAttribute('style')).toContain('width: 15px');
    expect(all.classList.contains('is-danger')).toBe(true);
    expect(all.previousElementSibling?.getAttribute('role')).toBe('separator');
    expect(menu.querySelectorAll('[role="separator"]').length).toBe(1);
    expect(popup.active()).toBe('paste');
  });

  it('opens above the pointer where there is no room below, inside the margin', () => {
    const popup = drawMenu();
    popup.open(790, 590, [item('a')]);
    const menu = popup.menu()!;
    expect([menu.dataset.placement, menu.style.left, menu.style.top]).toEqual(['top', '594px', '438px']);
  });

  it('arrows skip disabled entries and wrap; Home and End; Enter runs the active entry and the editor has the keyboard back', async () => {
    const popup = drawMenu();
    const ran: string[] = [];
    popup.open(0, 0, [
      item('a', { disabled: true }),
      item('b', { disabled: true }),
      item('c', { run: () => void ran.push('c') }),
      item('d', { disabled: true }),
      item('e', { run: () => void ran.push('e') }),
    ]);
    expect(popup.active()).toBe('c');
    expect(popup.key('ArrowDown')).toBe(true);
    expect(popup.active()).toBe('e');
    popup.key('ArrowDown');
    expect(popup.active()).toBe('c');
    popup.key('ArrowUp');
    expect(popup.active()).toBe('e');
    popup.key('Home');
    expect(popup.active()).toBe('c');
    popup.key('End');
    expect(popup.active()).toBe('e');
    expect(popup.key('Enter')).toBe(true);
    await Promise.resolve();
    expect(ran).toEqual(['e']);
    expect(popup.contextMenu.view).toBeNull();
    expect(popup.focusEditor).toHaveBeenCalled();
  });

  it('Escape closes and gives the editor the keyboard; a press outside, a scroll, a resize and losing focus close', () => {
    const popup = drawMenu();
    const items = [item('a')];
    popup.open(0, 0, items);
    expect(popup.key('Escape')).toBe(true);
    expect(popup.menu()).toBeNull();
    expect(popup.focusEditor).toHaveBeenCalledOnce();
    for (const close of [
      () => document.body.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true })),
      () => document.body.dispatchEvent(new Event('scroll')),
      () => window.dispatchEvent(new Event('resize')),
      () => window.dispatchEvent(new Event('blur')),
    ]) {
      popup.open(0, 0, items);
      expect(popup.menu()).not.toBeNull();
      close();
      flushSync();
      expect(popup.menu()).toBeNull();
    }
  });

  it('a press inside keeps it open; the pointer makes an entry active and a click runs it', async () => {
    const popup = drawMenu();
    const run = vi.fn();
    popup.open(0, 0, [item('a'), item('b', { run })]);
    const [, b] = popup.entries();
    b.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true }));
    b.dispatchEvent(new MouseEvent('pointerenter'));
    flushSync();
    expect(popup.active()).toBe('b');
    b.click();
    flushSync();
    await Promise.resolve();
    expect(run).toHaveBeenCalledOnce();
    expect(popup.menu()).toBeNull();
  });
});
