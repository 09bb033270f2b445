import type { CodeTheme, TokenRange } from './codeTokens';

/**
 * Colour results by (theme, language as written, code). Bounded: the entries
 * stored first leave first; reading one does not renew it.
 */
export class CodeColourCache {
  readonly #entries = new Map<string, TokenRange[]>();

  constructor(readonly capacity = 48) {}

  static key(theme: CodeTheme, language: string, code: string): string {
    return `${theme}\0${language.trim()}\0${code}`;
  }

  get(theme: CodeTheme, language: string, code: string): TokenRange[] | undefined {
    return this.#entries.get(CodeColourCache.key(theme, language, code));
  }

  /** Stores `ranges`; an existing key keeps its place in the order of leaving. */
  set(theme: CodeTheme, language: string, code: string, ranges: TokenRange[]): void {
    this.#entries.set(CodeColourCache.key(theme, language, code), ranges);
    while (this.#entries.size > this.capacity) this.#entries.delete(this.#entries.keys().next().value!);
  }
}
