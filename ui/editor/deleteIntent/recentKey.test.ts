import { describe, expect, test } from 'vitest';
import { RecentKey } from './recentKey';

const key = (k: string, keyCode = 0, isComposing = false) => ({ key: k, keyCode, isComposing });

describe('the recent deleting key', () => {
  test.each([
    ['Backspace, at once', [key('Backspace')], 0, 'backspace'],
    ['Delete by its key code, 800 ms later', [key('Unidentified', 46)], 800, 'delete'],
    ['Backspace by its key code, 801 ms later', [key('Unidentified', 8)], 801, null],
    ['Backspace, then a letter', [key('Backspace'), key('a')], 10, 'backspace'],
    ['Backspace while composing', [key('Backspace', 8, true)], 0, null],
    ['a letter alone', [key('a')], 0, null],
  ] as const)('%s', (_name, presses, later, expected) => {
    let now = 1000;
    const recent = new RecentKey(() => now);
    for (const press of presses) recent.record(press);
    now += later;
    expect(recent.take()).toBe(expected);
    expect(recent.take()).toBeNull();
  });
});
