import { describe, expect, it } from 'vitest';
import { draggedPercent, frameWidth } from './imageAttrs';

describe('picture widths', () => {
  it.each([
    ['320', '320px'],
    [' 12.5 ', '12.5px'],
    ['60%', '60%'],
    ['10em', '10em'],
    ['', null],
    [null, null],
  ])('the stored width %j frames the picture at %j', (width, css) => expect(frameWidth(width)).toBe(css));

  it.each([
    [30, 1000, '5%'],
    [1500, 1000, '100%'],
    [333, 1000, '33%'],
    [335, 1000, '34%'],
    [100, 0, null],
  ])('a drag to %d px of a %d px column stores %j', (dragged, container, stored) =>
    expect(draggedPercent(dragged, container)).toBe(stored));
});
