import { describe, expect, test } from 'vitest';
import { detectStructureSource, looksLikeStructureSource } from './structureSource';

describe('detectStructureSource', () => {
  test.each<[string, string, string | null, string | null]>([
    ['empty text', '', null, null],
    ['blank text', ' \n\t\n', null, null],
    ['a fenced diagram', '```mermaid\ngraph TD\n```', null, '还原为图表'],
    ['a fenced diagram, any letter case and spacing', '  ``` MerMaid\nA-->B', null, '还原为图表'],
    ['the text of a Mermaid code block', 'graph TD\n  A-->B', ' MERMAID ', '还原为图表'],
    ['a word that only starts like mermaid', '```mermaidx\nx\n```', null, '还原为代码块'],
    ['a fenced code block', '```js\nlet a = 1;\n```', null, '还原为代码块'],
    ['an unclosed fence', '```\ncode', null, '还原为代码块'],
    ['a display formula on one line', '$$x$$', null, '还原为公式'],
    ['a display formula on its own lines', '$$\nE=mc^2\n$$', null, '还原为公式'],
    ['a formula that does not end with $$', '$$x$$ and more', null, null],
    ['a table', '| a | b |\n| - | - |\n| 1 | 2 |', null, '还原为表格'],
    ['a table with CR LF and blank lines between rows', '| a | b |\r\n\r\n|:--|--:|\r\n', null, '还原为表格'],
    ['a table without outer pipes and aligned delimiters', 'a | b\n:-: | ---', null, '还原为表格'],
    ['a pipe row alone', '| a | b |', null, null],
    ['a pipe row over a text row', '| a | b |\n| x | y |', null, null],
    ['a delimiter row first', '| - | - |\n| a | b |', null, null],
    ['plain prose', 'Just words.', null, null],
  ])('%s', (_name, text, language, label) => {
    expect(detectStructureSource(text, { codeBlockLanguage: language })?.label ?? null).toBe(label);
  });

  test('kinds, labels and icons', () => {
    expect(
      ['```mermaid\nA', '```\nA', '$$A$$', '|a|\n|-|'].map((text) => detectStructureSource(text)),
    ).toEqual([
      { kind: 'diagram', label: '还原为图表', icon: 'mermaid' },
      { kind: 'code-block', label: '还原为代码块', icon: 'code-block' },
      { kind: 'math-block', label: '还原为公式', icon: 'square-function' },
      { kind: 'table', label: '还原为表格', icon: 'table' },
    ]);
  });
});

describe('looksLikeStructureSource', () => {
  test.each<[string, boolean]>([
    ['| a | b |', true],
    ['text\n  |a|  \nmore', true],
    ['a | b', false],
    ['one | pipe', false],
    ['inline ``` fence', true],
    ['price $$ here', true],
    ['a $ b $', false],
    ['plain', false],
  ])('%j → %s', (text, expected) => {
    expect(looksLikeStructureSource(text)).toBe(expected);
  });
});
