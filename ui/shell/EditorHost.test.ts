// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import { flushSync, mount, unmount } from 'svelte';
import EditorHost from '../editor/EditorHost.svelte';
import { EditorController } from '../editor/EditorController.svelte';
import { SettingsStore } from './SettingsStore.svelte';
import { editorEnvironment } from '../editor/environment';
import { installLayoutStubs } from '../editor/testing/editorKit';

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) void unmount(mounted);
  mounted = null;
});

function previewSettings(): SettingsStore {
  return new SettingsStore({
    isDesktop: () => false,
    readFile: () => Promise.reject(new Error('unused')),
    writeFile: () => Promise.reject(new Error('unused')),
    getAppDirs: () => Promise.reject(new Error('unused')),
    storage: null,
    matchMedia: null,
    root: null,
    console,
  });
}

it('creates the editor on its element, follows the settings live and detaches on removal', async () => {
  const settings = previewSettings();
  const controller = new EditorController();
  const target = document.createElement('div');
  document.body.appendChild(target);
  mounted = mount(EditorHost, {
    target,
    props: { session: { markdown: '# hi\n', setMarkdown: () => {} }, env: editorEnvironment({ settings }), controller },
  });
  flushSync();
  const host = target.querySelector<HTMLElement>('[data-testid="editor-host"]')!;
  expect(host.classList.contains('qv-editor-host')).toBe(true);
  expect(host.classList.contains('is-focus')).toBe(false);
  expect(host.style.getPropertyValue('--qv-doc-font-size')).toBe('16px');
  expect(controller.editor?.view.dom.parentElement).toBe(host);
  expect(controller.getMarkdown()).toBe('# hi\n');

  await settings.update({ editor: { fontSize: 40, focusMode: true } });
  flushSync();
  expect(host.classList.contains('is-focus')).toBe(true);
  expect(host.style.getPropertyValue('--qv-doc-font-size')).toBe('28px');

  const editor = controller.editor!;
  await unmount(mounted);
  mounted = null;
  expect(controller.editor).toBeNull();
  expect(editor.isDestroyed).toBe(true);
});

it('draws each load whole, the latest load winning', async () => {
  // Waiting for frames lets the editor's focus scroll, which measures text.
  installLayoutStubs();
  const controller = new EditorController();
  const target = document.createElement('div');
  document.body.appendChild(target);
  mounted = mount(EditorHost, {
    target,
    props: {
      session: { markdown: 'a\n', setMarkdown: () => {} },
      env: editorEnvironment({ settings: previewSettings() }),
      controller,
    },
  });
  flushSync();
  const host = target.querySelector<HTMLElement>('[data-testid="editor-host"]')!;
  const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

  controller.setMarkdown('b\n\nc\n');
  controller.setMarkdown('d\n');
  await painted();
  expect(host.querySelector('.qv-prose')!.textContent).toBe('d');
  expect(controller.getMarkdown()).toBe('d\n');
});
