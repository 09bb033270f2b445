/** Words and characters of a text, counted over the raw Markdown, syntax and URLs included. */
export interface TextCounts {
  words: number;
  characters: number;
}

const LATIN_WORD = /[A-Za-z0-9]+(?:['’_-][A-Za-z0-9]+)*/g;

/**
 * Characters are Unicode code points. Words are runs of ASCII letters and digits
 * (joined by an apostrophe, U+2019, underscore or hyphen) plus every kana, CJK
 * ideograph and Hangul syllable, each of which counts as a word of its own.
 */
export function countText(text: string): TextCounts {
  let characters = 0;
  let ideographs = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    characters++;
    if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) i++;
      continue;
    }
    if (
      (code >= 0x3040 && code <= 0x30ff) ||
      (code >= 0x3400 && code <= 0x4dbf) ||
      (code >= 0x4e00 && code <= 0x9fff) ||
      (code >= 0xf900 && code <= 0xfaff) ||
      (code >= 0xac00 && code <= 0xd7af)
    ) {
      ideographs++;
    }
  }
  let latin = 0;
  LATIN_WORD.lastIndex = 0;
  while (LATIN_WORD.exec(text) !== null) latin++;
  return { words: ideographs + latin, characters };
}
