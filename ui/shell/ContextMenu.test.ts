import { afterEach, describe, expect, it, test, vi } from 'vitest';
import type { ContextMenuItem } from '../editor/contextMenu/contextMenuItem';
import { ContextMenu } from './ContextMenu.svelte';
import { firstEnabled, lastEnabled, nextEnabled } from './menuNavigation';

afterEach(() => vi.restoreAllMocks());

const item = (id: string, extra: Partial<ContextMenuItem> = {}): ContextMenuItem => ({ id, label: id, run: () => {}, ...extra });

describe('ContextMenu', () => {
  it('opens at a point and closes; an empty list closes instead of opening', () => {
    const menu = new ContextMenu();
    const items = [item('a')];
    menu.open(10, 20, items);
    expect(menu.view).toEqual({ x: 10, y: 20, items });
    menu.open(5, 5, []);
    expect(menu.view).toBeNull();
    menu.open(1, 2, items);
    menu.close();
    expect(menu.view).toBeNull();
  });

  it('takes late entries only while it still shows the menu they were made for', () => {
    const menu = new ContextMenu();
    const first = [item('cut')];
    const later = [item('spelling-suggestion-0'), item('cut')];
    menu.open(10, 20, first);
    menu.update(first, later);
    expect(menu.view).toEqual({ x: 10, y: 20, items: later });
    const second = [item('copy')];
    menu.open(1, 1, second);
    menu.update(first, later);
    expect(menu.view?.items).toBe(second);
    menu.close();
    menu.update(second, later);
    expect(menu.view).toBeNull();
  });

  it('closes before the chosen entry runs and waits for it', async () => {
    const menu = new ContextMenu();
    const seen: unknown[] = [];
    let finish = () => {};
    const slow = item('slow', {
      run: () => {
        seen.push(menu.view);
        return new Promise<void>((resolve) => (finish = resolve));
      },
    });
    menu.open(0, 0, [slow]);
    let done = false;
    const running = menu.run('slow').then(() => (done = true));
    expect(seen).toEqual([null]);
    await Promise.resolve();
    expect(done).toBe(false);
    finish();
    await running;
    expect(done).toBe(true);
  });

  test.each([
    ['a disabled entry', 'off'],
    ['an unknown entry', 'none'],
  ])('%s only closes the menu', async (_name, id) => {
    const menu = new ContextMenu();
    const run = vi.fn();
    menu.open(0, 0, [item('off', { disabled: true, run })]);
    await menu.run(id);
    expect(run).not.toHaveBeenCalled();
    expect(menu.view).toBeNull();
  });

  it('a failing entry is logged with its label and nothing else happens', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const menu = new ContextMenu();
    const failure = new Error('clipboard gone');
    menu.open(0, 0, [item('copy', { label: '复制', run: () => Promise.reject(failure) })]);
    await expect(menu.run('copy')).resolves.toBeUndefined();
    expect(log).toHaveBeenCalledWith('右键菜单「复制」执行失败', failure);
  });
});

describe('moving through entries', () => {
  const entries = (pattern: string) => [...pattern].map((mark) => ({ disabled: mark === '-' }));

  test.each<[string, number, 1 | -1, number]>([
    ['--x-x', 2, 1, 4],
    ['--x-x', 4, 1, 2],
    ['--x-x', 2, -1, 4],
    ['x-x--', 2, 1, 0],
    ['--x--', 2, 1, 2],
    ['-----', 0, 1, 0],
  ])('%s from %i by %i → %i', (pattern, from, step, expected) => {
    expect(nextEnabled(entries(pattern), from, step)).toBe(expected);
  });

  test.each<[string, number, number]>([
    ['--x-x-', 2, 4],
    ['x', 0, 0],
    ['---', -1, -1],
  ])('%s: first %i, last %i', (pattern, first, last) => {
    expect([firstEnabled(entries(pattern)), lastEnabled(entries(pattern))]).toEqual([first, last]);
  });
});
