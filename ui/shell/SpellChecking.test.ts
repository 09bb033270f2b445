// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import type { SpellCheckingState } from '../host/shellServices';
import { SettingsStore } from './SettingsStore.svelte';
import { SpellChecking } from './SpellChecking.svelte';

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

/** A settings store of the preview kept in memory. */
function memorySettings(): SettingsStore {
  const kept = new Map<string, string>();
  return new SettingsStore({
    isDesktop: () => false,
    readFile: () => Promise.reject(new Error('no files')),
    writeFile: () => Promise.reject(new Error('no files')),
    getAppDirs: () => Promise.reject(new Error('no folders')),
    storage: { getItem: (key) => kept.get(key) ?? null, setItem: (key, value) => void kept.set(key, value) },
    matchMedia: null,
    root: null,
    console: { warn: () => {}, error: () => {} },
  });
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function follow(settings: SettingsStore, answer: (enabled: boolean, languages: readonly string[]) => Promise<SpellCheckingState>) {
  const calls: [boolean, string[]][] = [];
  const warnings: string[] = [];
  const checking = new SpellChecking({
    settings,
    apply: (enabled, languages) => {
      calls.push([enabled, [...languages]]);
      return answer(enabled, languages);
    },
    console: { warn: (message: unknown) => void warnings.push(String(message)) },
  });
  stops.push(checking.start());
  flushSync();
  return { checking, calls, warnings };
}

const installed = async (enabled: boolean, languages: readonly string[]) => ({
  languages: enabled ? (languages.length ? [...languages] : ['en_US']) : [],
  available: ['de_DE', 'en_US'],
});


describe('SpellChecking', () => {
  it('waits for the loaded record, then tells the host once per change of its own fields', async () => {
    const settings = memorySettings();
    const { checking, calls } = follow(settings, installed);
    expect(calls).toEqual([]);
    await settings.load();
    flushSync();
    await settle();
    expect(calls).toEqual([[true, []]]);
    expect(checking.state).toEqual({ languages: ['en_US'], available: ['de_DE', 'en_US'] });

    await settings.update({ theme: 'dark' });
    flushSync();
    await settings.update({ spellcheck: { languages: ['de_DE'] } });
    flushSync();
    await settings.update({ spellcheck: { enabled: false } });
    flushSync();
    await settle();
    expect(calls).toEqual([
      [true, []],
      [true, ['de_DE']],
      [false, ['de_DE']],
    ]);
    expect(checking.state?.languages).toEqual([]);
  });

  it('keeps only the newest answer and warns about a refusal', async () => {
    const settings = memorySettings();
    await settings.load();
    let release = () => {};
    const slow = new Promise<void>((resolve) => (release = resolve));
    const { checking, warnings } = follow(settings, async (enabled, languages) => {
      if (languages.length === 0) await slow;
      if (languages.includes('xx')) throw '拼写检查的语言代码无效：xx';
      return installed(enabled, languages);
    });
    await settings.update({ spellcheck: { languages: ['de_DE'] } });
    flushSync();
    await settle();
    release();
    await settle();
    expect(checking.state?.languages).toEqual(['de_DE']);

    await settings.update({ spellcheck: { languages: ['xx'] } });
    flushSync();
    await settle();
    expect(warnings).toEqual(['拼写检查设置未生效：拼写检查的语言代码无效：xx']);
  });
});
