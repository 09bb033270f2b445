// @vitest-environment jsdom
// What only the drawn dialog shows: a field that shows the record again
// after every commit, even when the store's correction left the record as
// it was; boxes that follow the structures list; the spelling languages;
// the ways out.
import { flushSync, mount, tick, unmount } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import AppProbe from '../panels/testing/AppProbe.svelte';
import { Notices } from '../shell/Notices.svelte';
import { RenderCacheStore } from '../shell/RenderCacheStore.svelte';
import { SettingsDialogState } from '../shell/SettingsDialogState.svelte';
import { SettingsStore } from '../shell/SettingsStore.svelte';
import { SpellChecking } from '../shell/SpellChecking.svelte';
import { UiPanels } from '../shell/UiPanels.svelte';
import SettingsDialog from './SettingsDialog.svelte';

let mounted: Record<string, unknown> | null = null;
const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  if (mounted) void unmount(mounted);
  mounted = null;
  document.body.innerHTML = '';
  localStorage.clear();
});

async function openDialog() {
  const settings = new SettingsStore({
    isDesktop: () => false,
    readFile: () => Promise.reject(new Error('no host')),
    writeFile: () => Promise.reject(new Error('no host')),
    getAppDirs: () => Promise.reject(new Error('no host')),
    storage: localStorage,
    matchMedia: null,
    root: document.documentElement,
    console: { warn: () => {}, error: () => {} },
  });
  const notices = new Notices();
  const zero = async () => ({ entries: 0, bytes: 0 });
  const renderCache = new RenderCacheStore({ getCacheSize: zero, clearCache: zero, listen: async () => () => {} }, notices);
  const never = () => new Promise<never>(() => {});
  const settingsDialog = new SettingsDialogState({
    settings,
    session: { refreshWatch: () => {} },
    notices,
    cache: renderCache,
    host: { detectDiagramTools: never, openFileDialog: never, pickFolder: never, appVersion: async () => '0.1.0', webEngine: async () => 'WebKitGTK 2' },
    console: { warn: () => {} },
  });
  const panels = new UiPanels();
  panels.openSettingsPanel();
  const target = document.createElement('div');
  document.body.appendChild(target);
  const spellChecking = new SpellChecking({
    settings,
    apply: async (enabled, languages) => ({ languages: enabled ? (languages.length ? [...languages] : ['en_US']) : [], available: ['en_US'] }),
    console: { warn: () => {} },
  });
  stops.push(spellChecking.start());
  await settings.load();
  const services = { settingsDialog, renderCache, panels, spellChecking, controller: { focus: () => {} } };
  mounted = mount(AppProbe, { target, props: { services: services as never, component: SettingsDialog } });
  flushSync();
  await tick();
  const find = <T extends HTMLElement = HTMLElement>(selector: string) => target.querySelector<T>(selector)!;
  const commit = async (testid: string, text: string) => {
    const field = find<HTMLInputElement>(`[data-testid="${testid}"]`);
    field.value = text;
    field.dispatchEvent(new Event('change', { bubbles: true }));
    await tick();
    await tick();
    return field.value;
  };
  return { settings, panels, find, commit };
}

describe('the settings dialog', () => {
  it('a corrected value shows corrected, also when the record stays as it was', async () => {
    const d = await openDialog();
    expect(await d.commit('settings-autosave-interval', '700')).toBe('600');
    expect(d.settings.value.autosave.intervalMs).toBe(600000);
    expect(await d.commit('settings-autosave-interval', '900')).toBe('600');
    expect(await d.commit('settings-autosave-interval', 'abc')).toBe('30');
    expect(await d.commit('settings-asset-dir', '   ')).toBe('assets');
  });

  it('the switch for the unused-picture offer turns it off and on', async () => {
    const d = await openDialog();
    const toggle = d.find('[data-testid="settings-offer-trash-unused"]');
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    toggle.click();
    await tick();
    expect(d.settings.value.offerTrashUnusedPictures).toBe(false);
    expect(toggle.getAttribute('aria-checked')).toBe('false');
  });

  it('the spelling languages are stored as codes, and the field and hint show what is in use', async () => {
    const d = await openDialog();
    expect(d.find('[data-testid="settings-spellcheck-hint"]').textContent).toBe('正在使用：en_US；已安装的词典：en_US');
    expect(await d.commit('settings-spellcheck-languages', 'de_DE，en_US ../x')).toBe('de_DE, en_US');
    expect(d.settings.value.spellcheck.languages).toEqual(['de_DE', 'en_US']);
    d.find('[data-testid="settings-spellcheck"]').click();
    flushSync();
    await tick();
    expect(d.settings.value.spellcheck.enabled).toBe(false);
    expect(d.find('[data-testid="settings-spellcheck-hint"]').textContent).toBe('已安装的词典：en_US');
  });

  it('the structure boxes follow the list; a box ticked again goes to its end', async () => {
    const d = await openDialog();
    const box = (name: string) => d.find<HTMLInputElement>(`[data-testid="settings-structure"][data-name="${name}"]`);
    expect(box('table').checked).toBe(true);
    expect(box('blockquote').checked).toBe(false);
    box('table').click();
    flushSync();
    expect(box('table').checked).toBe(false);
    box('table').click();
    flushSync();
    expect(d.settings.value.deleteIntent.structures.at(-1)).toBe('table');
    expect(box('table').checked).toBe(true);
  });

  type Opened = Awaited<ReturnType<typeof openDialog>>;
  it.each([
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }))],
    ['the backdrop', (d: Opened) => {
      const backdrop = d.find('.qv-backdrop');
      backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      backdrop.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    }],
    ['"完成"', (d: Opened) => d.find('[data-testid="settings-done"]').click()],
    ['the close button', (d: Opened) => d.find('[data-testid="settings-close"]').click()],
  ] as [string, (d: Opened) => void][])('%s closes it', async (_way, close) => {
    const d = await openDialog();
    close(d);
    expect(d.panels.settingsPanel.open).toBe(false);
  });

  it('a click inside the dialog, or a press that began inside, leaves it open', async () => {
    const d = await openDialog();
    d.find('[data-testid="settings-dialog"] h2').dispatchEvent(new MouseEvent('click', { bubbles: true }));
    const field = d.find('[data-testid="settings-mmdc"]');
    field.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    d.find('.qv-backdrop').dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(d.panels.settingsPanel.open).toBe(true);
  });
});
