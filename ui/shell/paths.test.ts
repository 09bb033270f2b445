import { describe, expect, it } from 'vitest';
import { baseName, isAbsolutePath, joinPath, parentDir, toSlashes } from './paths';

describe('path helpers', () => {
  it.each([
    ['', false],
    ['/a', true],
    ['\\a', true],
    ['C:\\a', true],
    ['c:/a', true],
    ['C:a', false],
    ['a/b', false],
  ])('isAbsolutePath(%j) is %s', (path, expected) => expect(isAbsolutePath(path)).toBe(expected));

  it.each([
    ['/a/b.md', 'b.md'],
    ['C:\\n\\a.md', 'a.md'],
    ['/a/dir/', 'dir'],
    ['/', '/'],
    ['\\\\', '//'],
    ['plain', 'plain'],
  ])('baseName(%j) is %j', (path, expected) => expect(baseName(path)).toBe(expected));

  it.each([
    ['/a/b.md', '/a'],
    ['/b.md', '/'],
    ['b.md', ''],
    ['C:\\b.md', 'C:/'],
    ['C:\\n\\b.md', 'C:\\n'],
    ['/a/b/', '/a'],
  ])('parentDir(%j) is %j', (path, expected) => expect(parentDir(path)).toBe(expected));

  it.each([
    ['', 'a.md', 'a.md'],
    ['/d', '', '/d'],
    ['/d/', '/x.md', '/x.md'],
    ['/d/', 'a.md', '/d/a.md'],
    ['C:\\d', 'a.md', 'C:\\d\\a.md'],
    ['C:\\d/e', '\\a.md', '\\a.md'],
    ['C:\\d/e', 'sub\\a.md', 'C:\\d/e/sub\\a.md'],
  ])('joinPath(%j, %j) is %j', (base, child, expected) => expect(joinPath(base, child)).toBe(expected));

  it('compares files by their slash forms', () => expect(toSlashes('C:\\a\\b')).toBe('C:/a/b'));
});
