import { describe, expect, it } from 'vitest';
import { tokenRanges, tokenStyle } from './codeTokens';

describe('token styles', () => {
  it.each([
    [{ color: '#D73A49' }, 'color: #D73A49'],
    [{ color: '#111', bgColor: '#eee', fontStyle: 1 }, 'color: #111; background-color: #eee; font-style: italic'],
    [{ fontStyle: 2 | 4 }, 'font-weight: 700; text-decoration: underline'],
    [{ fontStyle: 8 }, 'text-decoration: line-through'],
    [{ fontStyle: -1 }, ''],
    [{}, ''],
  ])('%o gives "%s"', (token, style) => {
    expect(tokenStyle({ content: 'x', offset: 0, ...token })).toBe(style);
  });

  it('become ranges only for tokens with content and a style', () => {
    const lines = [
      [
        { content: 'let', offset: 0, color: '#D73A49' },
        { content: ' ', offset: 3 },
        { content: '', offset: 4, color: '#000' },
      ],
      [{ content: 'x', offset: 5, color: '#005CC5' }],
    ];
    expect(tokenRanges(lines)).toEqual([
      { from: 0, to: 3, style: 'color: #D73A49' },
      { from: 5, to: 6, style: 'color: #005CC5' },
    ]);
  });
});
