// The syntax highlighter: created on first use with both themes and no
// grammar; each grammar is fetched (its own chunk) the first time a block
// names it. It runs in the colouring worker, or in the page where no worker
// can start.
import { createHighlighterCore, type HighlighterCore } from 'shiki/core';
import { createOnigurumaEngine } from 'shiki/engine/oniguruma';
import { bundledLanguages, bundledLanguagesInfo } from 'shiki/langs';
import { loadOnce } from './loadOnce';
import { tokenRanges, type CodeTheme, type TokenRange } from './codeTokens';

const THEME_NAMES: Record<CodeTheme, string> = { light: 'github-light', dark: 'github-dark' };

// Every alias answers to the grammar it names, so `ts` and `typescript`
// share one loaded grammar.
const grammarIds = new Map<string, string>(
  bundledLanguagesInfo.flatMap((info) => [[info.id, info.id], ...(info.aliases ?? []).map((alias) => [alias, info.id] as [string, string])]),
);

/** The grammar a fence's language word names (trimmed, any letter case), or null. */
export function grammarOf(language: string): string | null {
  return grammarIds.get(language.trim().toLowerCase()) ?? null;
}

// Tokenising one very long line (minified code, a data URL) can take seconds;
// past this length a line stays plain.
const LONGEST_TOKENISED_LINE = 2000;
// A line that takes longer than this is left plain from where it stopped.
// The first lines a grammar meets pay for compiling its patterns; on a busy
// machine the highlighter's usual half second cut a document's first line short.
const LINE_TIME_LIMIT_MS = 5000;

const loadedGrammars = new Map<string, Promise<void>>();

// The grammars' own regular-expression engine, compiled to WebAssembly: in this
// web engine it showed a document's first colours in about half the time of
// the pure JavaScript engine, which compiles every pattern into a native
// regular expression first (docs/benchmarks.md). The page's script policy
// allows WebAssembly and no other kind of eval.
const theHighlighter = loadOnce(() =>
  createHighlighterCore({
    themes: [import('shiki/themes/github-light.mjs'), import('shiki/themes/github-dark.mjs')],
    langs: [],
    engine: createOnigurumaEngine(import('shiki/wasm')),
  }),
);

function loadGrammar(core: HighlighterCore, grammar: string): Promise<void> {
  let loading = loadedGrammars.get(grammar);
  if (!loading) {
    loading = core.loadLanguage(bundledLanguages[grammar as keyof typeof bundledLanguages]).catch((failure: unknown) => {
      loadedGrammars.delete(grammar);
      throw failure;
    });
    loadedGrammars.set(grammar, loading);
  }
  return loading;
}

/**
 * The coloured ranges of `code` written in `language` under `theme`; null
 * when the language names no grammar. Rejects when the highlighter or the
 * grammar cannot load, or tokenising fails.
 */
export async function colourCode(theme: CodeTheme, language: string, code: string): Promise<TokenRange[] | null> {
  const grammar = grammarOf(language);
  if (grammar === null) return null;
  const core = await theHighlighter();
  await loadGrammar(core, grammar);
  const { tokens } = core.codeToTokens(code, {
    lang: grammar,
    theme: THEME_NAMES[theme],
    tokenizeMaxLineLength: LONGEST_TOKENISED_LINE,
    tokenizeTimeLimit: LINE_TIME_LIMIT_MS,
  });
  return tokenRanges(tokens);
}
