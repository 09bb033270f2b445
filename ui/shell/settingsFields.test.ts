import { describe, expect, it } from 'vitest';
import { repairSettings, deepMerge } from './settingsRepair';
import { defaultSettings, type Settings, type SettingsPatch } from './settingsRecord';
import {
  assetDirText,
  AUTOSAVE_SECONDS_FIELD,
  cacheHint,
  DEBOUNCE_FIELD,
  FONT_SIZE_FIELD,
  msToSeconds,
  optionalPath,
  parseInteger,
  parseLanguageList,
  REMEMBER_WINDOW_FIELD,
  secondsToMs,
  spellingHint,
  TIMEOUT_FIELD,
  toggleStructure,
  versionLine,
} from './settingsFields';

/** What the store keeps after the dialog writes `patch`: its repair of the merge. */
const stored = (patch: SettingsPatch): Settings => repairSettings(deepMerge(defaultSettings(), patch));

describe('typed text through the store, as the field shows it afterwards', () => {
  const cases: [string, string, (text: string) => SettingsPatch, (record: Settings) => number | string | null, number | string | null][] = [
    ['idle interval 0 s stores 1000 ms', '0', (t) => ({ autosave: { intervalMs: secondsToMs(t) } }), (r) => r.autosave.intervalMs, 1000],
    ['… and the field shows 1', '0', (t) => ({ autosave: { intervalMs: secondsToMs(t) } }), (r) => msToSeconds(r.autosave.intervalMs), 1],
    ['idle interval 700 s stores 600000 ms', '700', (t) => ({ autosave: { intervalMs: secondsToMs(t) } }), (r) => r.autosave.intervalMs, 600000],
    ['… and the field shows 600', '700', (t) => ({ autosave: { intervalMs: secondsToMs(t) } }), (r) => msToSeconds(r.autosave.intervalMs), 600],
    ['idle interval in letters stores 30000 ms', 'abc', (t) => ({ autosave: { intervalMs: secondsToMs(t) } }), (r) => r.autosave.intervalMs, 30000],
    ['debounce 3 stays 3, off the step', '3', (t) => ({ render: { debounceMs: parseInteger(t, DEBOUNCE_FIELD.fallback) } }), (r) => r.render.debounceMs, 3],
    ['debounce in letters stores 400', 'x', (t) => ({ render: { debounceMs: parseInteger(t, DEBOUNCE_FIELD.fallback) } }), (r) => r.render.debounceMs, 400],
    ['timeout 200000 stores 120000', '200000', (t) => ({ render: { timeoutMs: parseInteger(t, TIMEOUT_FIELD.fallback) } }), (r) => r.render.timeoutMs, 120000],
    ['timeout blank stores 15000', '', (t) => ({ render: { timeoutMs: parseInteger(t, TIMEOUT_FIELD.fallback) } }), (r) => r.render.timeoutMs, 15000],
    ['remember window -5 stores 0', '-5', (t) => ({ deleteIntent: { rememberWindowMs: parseInteger(t, REMEMBER_WINDOW_FIELD.fallback) } }), (r) => r.deleteIntent.rememberWindowMs, 0],
    ['font size 40 stores 28', '40', (t) => ({ editor: { fontSize: parseInteger(t, FONT_SIZE_FIELD.fallback) } }), (r) => r.editor.fontSize, 28],
    ['font size 5 stores 11', '5', (t) => ({ editor: { fontSize: parseInteger(t, FONT_SIZE_FIELD.fallback) } }), (r) => r.editor.fontSize, 11],
    ['blank asset folder stores "assets"', '   ', (t) => ({ imageAssetDir: assetDirText(t) }), (r) => r.imageAssetDir, 'assets'],
    ['asset folder is trimmed', '  pics/ ', (t) => ({ imageAssetDir: assetDirText(t) }), (r) => r.imageAssetDir, 'pics/'],
    ['blank mmdc path stores null (drawing in the page)', ' ', (t) => ({ mermaidSidecarPath: optionalPath(t) }), (r) => r.mermaidSidecarPath, null],
    ['mmdc path is trimmed', ' /usr/bin/mmdc ', (t) => ({ mermaidSidecarPath: optionalPath(t) }), (r) => r.mermaidSidecarPath, '/usr/bin/mmdc'],
    ['blank export folder stores null', '', (t) => ({ export: { lastDirectory: optionalPath(t) } }), (r) => r.export.lastDirectory, null],
  ];
  it.each(cases)('%s', (_name, text, patch, read, expected) => {
    expect(read(stored(patch(text)))).toBe(expected);
  });
});

describe('parseInteger', () => {
  it.each([
    ['42', 42],
    ['  42  ', 42],
    ['12px', 12],
    ['3.7', 3],
    ['-8', -8],
    ['', 7],
    ['px', 7],
  ])('%j reads %d (fallback 7)', (text, expected) => {
    expect(parseInteger(text, 7)).toBe(expected);
  });

  it('the interval in seconds falls back to its default of 30', () => {
    expect(AUTOSAVE_SECONDS_FIELD.fallback * 1000).toBe(defaultSettings().autosave.intervalMs);
    expect(msToSeconds(1499)).toBe(1);
    expect(msToSeconds(1500)).toBe(2);
  });
});

describe('toggleStructure', () => {
  it('unticking and ticking "表格" again moves "table" to the end', () => {
    const start = defaultSettings().deleteIntent.structures;
    const unticked = toggleStructure(start, 'table');
    expect(unticked).toEqual(['image', 'mermaid', 'listItem', 'codeBlock']);
    expect(toggleStructure(unticked, 'table')).toEqual(['image', 'mermaid', 'listItem', 'codeBlock', 'table']);
  });

  it('keeps names that have no box, where they stand', () => {
    expect(toggleStructure(['custom', 'table', 'heading'], 'image')).toEqual(['custom', 'table', 'heading', 'image']);
    expect(toggleStructure(['custom', 'table', 'heading'], 'table')).toEqual(['custom', 'heading']);
  });
});

describe('spelling languages', () => {
  it.each([
    ['', []],
    ['en_US', ['en_US']],
    ['en_US, de_DE', ['en_US', 'de_DE']],
    ['en_US de_DE，fr_FR；en_US', ['en_US', 'de_DE', 'fr_FR']],
    ['en_US,../x,de', ['en_US', 'de']],
    ['a b c d e', ['a', 'b', 'c', 'd']],
  ])('%j is stored as %j', (text, languages) => {
    expect(parseLanguageList(text)).toEqual(languages);
    expect(stored({ spellcheck: { languages: parseLanguageList(text) } }).spellcheck.languages).toEqual(languages);
  });

  it.each([
    [null, true, ''],
    [{ languages: ['en_US'], available: ['de_DE', 'en_US'] }, true, '正在使用：en_US；已安装的词典：de_DE, en_US'],
    [{ languages: [], available: ['en_US'] }, true, '正在使用：无（没有合适的词典）；已安装的词典：en_US'],
    [{ languages: [], available: [] }, false, '已安装的词典：无'],
  ])('the hint of %j (on: %s) is %j', (state, enabled, hint) => {
    expect(spellingHint(state, enabled)).toBe(hint);
  });
});

describe('texts', () => {
  it('the version line ends with the engine', () => {
    expect(versionLine('0.1.0', 'WebKitGTK 2')).toBe('版本 0.1.0 · 编辑器 TipTap 3 · Svelte 5 · WebKitGTK 2');
  });

  it.each([
    [null, '不可用'],
    [{ entries: 0, bytes: 0 }, '0 项，占用 0 B'],
    [{ entries: 3, bytes: 1536 }, '3 项，占用 1.5 KB'],
  ])('cache hint of %j reads %s', (stats, text) => {
    expect(cacheHint(stats)).toBe(text);
  });
});
