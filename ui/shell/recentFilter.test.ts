import { describe, expect, it } from 'vitest';
import { filterRecent, recentSubtitle } from './recentFilter';

const LIST = ['C:\\work\\doc\\a.md', '/home/me/notes/Plan.md', '/home/me/readme.md'];

describe('the recent files filter', () => {
  it.each([
    ['', LIST],
    ['   ', LIST],
    ['DOC', ['C:\\work\\doc\\a.md']],
    ['  plan ', ['/home/me/notes/Plan.md']],
    ['/home/me', ['/home/me/notes/Plan.md', '/home/me/readme.md']],
    ['.md', LIST],
    ['nothing', []],
  ])('%j matches %j', (typed, expected) => {
    expect(filterRecent(LIST, typed)).toEqual(expected);
  });

  it('counts the matches only while a filter is typed', () => {
    expect(recentSubtitle(3, 3, ' ')).toBe('共 3 个');
    expect(recentSubtitle(3, 1, 'doc')).toBe('共 3 个，匹配 1 个');
  });
});
