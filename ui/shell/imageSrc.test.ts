import { describe, expect, it } from 'vitest';
import { resolveImageSrc } from './imageSrc';

describe('resolveImageSrc', () => {
  it.each([
    ['https://example.com/a.png', '/doc', 'https://example.com/a.png'],
    ['  DATA:image/png;base64,AAAA ', '/doc', 'DATA:image/png;base64,AAAA'],
    ['//cdn.example.com/a.png', '/doc', '//cdn.example.com/a.png'],
    ['quirevale-file:///x/a.png', '/doc', 'quirevale-file:///x/a.png'],
    ['', '/doc', ''],
    ['assets/a.png', '/home/u/notes', 'quirevale-file:///home/u/notes/assets/a.png'],
    ['./pic.png', '/home/u', 'quirevale-file:///home/u/./pic.png'],
    ['/abs/pic one.png', '/home/u', 'quirevale-file:///abs/pic%20one.png'],
    ['assets/a%20b.png', '/d', 'quirevale-file:///d/assets/a%20b.png'],
    ['assets/%E5%9B%BE.png', '/d', 'quirevale-file:///d/assets/%E5%9B%BE.png'],
    ['100%.png', '/d', 'quirevale-file:///d/100%25.png'],
    ['file:///home/u/a%20b.png', '/d', 'quirevale-file:///home/u/a%20b.png'],
    ['FILE:///C:/pics/a.png', '/d', 'quirevale-file:///C%3A/pics/a.png'],
    ['C:\\notes\\a.png', '/d', 'quirevale-file:///C%3A/notes/a.png'],
    ['assets/a.png', null, 'quirevale-file:///assets/a.png'],
  ])('%s in %s loads %s', (src, folder, url) => expect(resolveImageSrc(src, folder, true)).toBe(url));

  it('leaves local sources alone outside the desktop', () => {
    expect(resolveImageSrc(' assets/a.png', '/doc', false)).toBe(' assets/a.png');
  });
});
