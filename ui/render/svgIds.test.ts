import { describe, expect, it } from 'vitest';
import { nextRenderId, uniquifySvgIds } from './svgIds';

describe('drawing ids', () => {
  it.each([
    [
      'the first id becomes the prefix, the others prefix-id, and every reference follows',
      '<svg id="a"><style>#a .x{fill:red}#b{stroke:blue}#bc{}</style><marker id="b"/><path marker-end="url(#b)"/><use href="#b"/><use xlink:href="#b"/></svg>',
      '<svg id="P"><style>#P .x{fill:red}#P-b{stroke:blue}#bc{}</style><marker id="P-b"/><path marker-end="url(#P-b)"/><use href="#P-b"/><use xlink:href="#P-b"/></svg>',
    ],
    ['no ids: unchanged', '<svg viewBox="0 0 1 1"><style>#a{}</style><path d="M0 0" fill="url(#a)"/></svg>', null],
    [
      'url references end at a parenthesis, white space or a quote, and may be quoted',
      '<svg id="a"><g id="m" style="marker-start:url(#m) ;fill:url( \'#m\')"/><path fill="url(#m2)"/></svg>',
      '<svg id="P"><g id="P-m" style="marker-start:url(#P-m) ;fill:url( \'#P-m\')"/><path fill="url(#m2)"/></svg>',
    ],
    [
      'aria references are renamed when they name one id',
      '<svg id="s" aria-labelledby="t" aria-describedby="d t"><title id="t">T</title><desc id="d">D</desc></svg>',
      '<svg id="P" aria-labelledby="P-t" aria-describedby="d t"><title id="P-t">T</title><desc id="P-d">D</desc></svg>',
    ],
    [
      'selectors match whole ids only, and only inside style elements',
      '<svg id="x"><style>#x-y{}#x_1{}#x:hover{}</style><text>#x</text><g id="x-y"/></svg>',
      '<svg id="P"><style>#P-x-y{}#x_1{}#P:hover{}</style><text>#x</text><g id="P-x-y"/></svg>',
    ],
    [
      'ids with pattern characters are matched literally',
      '<svg id="a.b"><style>#a.b{} #aXb{}</style><g id="c+(d)"/><use href="#c+(d)"/><path d="url(#aXb)"/></svg>',
      '<svg id="P"><style>#P{} #aXb{}</style><g id="P-c+(d)"/><use href="#P-c+(d)"/><path d="url(#aXb)"/></svg>',
    ],
    [
      'a new name that is another id\'s old name is not renamed twice',
      '<svg id="a"><g id="P-b"/><g id="b"/><use href="#b"/><use href="#P-b"/></svg>',
      '<svg id="P"><g id="P-P-b"/><g id="P-b"/><use href="#P-b"/><use href="#P-P-b"/></svg>',
    ],
    [
      'repeated and empty ids',
      '<svg id="a"><g id=""/><g id="a"/><g data-id="a"/></svg>',
      '<svg id="P"><g id=""/><g id="P"/><g data-id="a"/></svg>',
    ],
  ])('%s', (_case, svg, expected) => {
    expect(uniquifySvgIds(svg, 'P')).toBe(expected ?? svg);
  });

  it('hands out a fresh render id every time', () => {
    const [first, second] = [nextRenderId(), nextRenderId()];
    expect(first).toMatch(/^qvm-mermaid-\d+-[0-9a-z]+$/);
    expect(Number(second.split('-')[2])).toBe(Number(first.split('-')[2]) + 1);
  });
});
