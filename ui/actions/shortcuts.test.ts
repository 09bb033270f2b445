// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { PAGE_ACTIONS } from './pageActions';
import { shortcutFor } from './shortcuts';

function targetIn(html: string, selector: string): Element {
  document.body.innerHTML = html;
  return document.querySelector(selector)!;
}

const key = (k: string, target: Element | null, extra: Partial<{ shift: boolean; alt: boolean; meta: boolean }> = {}) => ({
  key: k,
  ctrlKey: !extra.meta,
  metaKey: !!extra.meta,
  altKey: !!extra.alt,
  shiftKey: !!extra.shift,
  target,
});

describe('window shortcuts', () => {
  const body = () => targetIn('<main><p id="x">x</p></main>', '#x');
  const input = () => targetIn('<input id="x">', '#x');
  const editor = () => targetIn('<div class="qv-prose" contenteditable="true"><p id="x">x</p></div>', '#x');
  const otherEditable = () => targetIn('<div contenteditable="true"><p id="x">x</p></div>', '#x');

  it.each([
    ['s', body, {}, 'save'],
    ['S', input, {}, 'save'],
    ['s', input, { shift: true }, 'save-as'],
    ['o', body, {}, 'open'],
    ['o', body, { shift: true }, 'open'],
    ['o', input, {}, null],
    ['n', editor, {}, 'new'],
    ['k', otherEditable, {}, null],
    ['k', editor, { meta: true }, 'link'],
    ['f', body, { shift: true }, 'focus-mode'],
    ['t', editor, { shift: true }, 'outline'],
    ['t', body, {}, null],
    ['f', body, {}, 'find'],
    ['h', input, {}, 'replace'],
    ['s', body, { alt: true }, null],
    ['z', body, {}, null],
  ] as const)('Ctrl+%s in %s gives %s', (k, where, extra, expected) => {
    expect(shortcutFor(key(k, where(), extra), PAGE_ACTIONS)).toBe(expected);
  });
});
