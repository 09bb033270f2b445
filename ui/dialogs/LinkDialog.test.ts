// @vitest-environment jsdom
import { flushSync, mount, tick, unmount } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { editorEnvironment } from '../editor/environment';
import { loadedEditor } from '../editor/testing/editorKit';
import AppProbe from '../panels/testing/AppProbe.svelte';
import { Notices } from '../shell/Notices.svelte';
import { UiPanels } from '../shell/UiPanels.svelte';
import LinkDialog from './LinkDialog.svelte';

const made: Editor[] = [];
let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) void unmount(mounted);
  mounted = null;
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

/** The dialog opened over an editor holding `markdown` with the selection `from`…`to`. */
async function openDialog(markdown: string, from: number, to: number, initial: { href: string; text: string } | null = null) {
  const { controller, editor } = loadedEditor(markdown, made);
  editor.commands.setTextSelection({ from, to });
  const panels = new UiPanels();
  const notices = new Notices();
  const openUrl = vi.fn(async (_href: string) => {});
  const focusEditor = vi.spyOn(controller, 'focus');
  panels.openLinkDialog(initial);
  const target = document.createElement('div');
  document.body.appendChild(target);
  const services = { controller, panels, notices, editorEnvironment: editorEnvironment({ host: { openUrl } }) };
  mounted = mount(AppProbe, { target, props: { services: services as never, component: LinkDialog } });
  flushSync();
  await tick();
  const find = <T extends HTMLElement = HTMLElement>(id: string) => target.querySelector<T>(`[data-testid="${id}"]`);
  const type = (id: string, value: string) => {
    const field = find<HTMLInputElement>(id)!;
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    flushSync();
  };
  const key = (key: string, init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    (document.activeElement ?? find('link-dialog')!).dispatchEvent(event);
    flushSync();
    return event;
  };
  return { controller, editor, panels, notices, openUrl, focusEditor, find, type, key };
}

describe('the link dialog', () => {
  it('inserting: the selected text, the address focused, no remove button', async () => {
    const d = await openDialog('say hello', 5, 10);
    expect(d.find('link-dialog')!.textContent).toContain('插入链接');
    expect(d.find('link-dialog')!.textContent).toContain('地址必填，显示文本留空则用地址');
    expect(d.find<HTMLInputElement>('link-text')!.value).toBe('hello');
    expect(document.activeElement).toBe(d.find('link-href'));
    expect(d.find('link-remove')).toBeNull();
    expect(d.find<HTMLButtonElement>('link-open')!.disabled).toBe(true);
  });

  it('editing: the link’s address, and removing it closes the dialog', async () => {
    const d = await openDialog('a [docs](https://x.example) b', 4, 4);
    expect(d.find('link-dialog')!.textContent).toContain('编辑链接');
    expect(d.find<HTMLInputElement>('link-href')!.value).toBe('https://x.example');
    d.find('link-remove')!.click();
    expect(d.panels.linkDialog.open).toBe(false);
    expect(d.editor.getHTML()).not.toContain('href');
  });

  it('an empty address is refused with a notice and the dialog stays', async () => {
    const d = await openDialog('say hello', 5, 10);
    d.type('link-href', '   ');
    d.find('link-confirm')!.click();
    expect(d.notices.current?.text).toBe('链接地址不能为空');
    expect(d.panels.linkDialog.open).toBe(true);
  });

  it('confirming links the selection, closes and resets the initial values', async () => {
    const d = await openDialog('say hello', 5, 10, { href: 'https://given.example', text: '' });
    d.find<HTMLButtonElement>('link-confirm')!.click();
    expect(d.panels.linkDialog).toEqual({ open: false, initial: null });
    expect(d.editor.getHTML()).toContain('<a target="_blank" rel="noopener noreferrer" href="https://given.example">hello</a>');
  });

  it('opening the address keeps the dialog; a failure is a notice', async () => {
    const d = await openDialog('say hello', 5, 10);
    d.type('link-href', ' https://o.example ');
    d.find('link-open')!.click();
    await tick();
    expect(d.openUrl).toHaveBeenCalledWith('https://o.example');
    d.openUrl.mockRejectedValueOnce(new Error('no browser'));
    d.find('link-open')!.click();
    await vi.waitFor(() => expect(d.notices.current?.text).toBe('打开链接失败：no browser'));
    expect(d.panels.linkDialog.open).toBe(true);
  });

  it('Escape closes without changes and gives focus back to the editor', async () => {
    const d = await openDialog('say hello', 5, 10);
    d.type('link-href', 'https://x.example');
    d.key('Escape');
    expect(d.panels.linkDialog.open).toBe(false);
    expect(d.focusEditor).toHaveBeenCalled();
    expect(d.editor.getHTML()).not.toContain('href');
  });

  it('Escape closes it with the focus anywhere but in a dialog above it', async () => {
    const d = await openDialog('say hello', 5, 10);
    const above = document.createElement('div');
    above.setAttribute('role', 'dialog');
    above.innerHTML = '<button>other</button>';
    document.body.appendChild(above);
    above.querySelector('button')!.focus();
    d.key('Escape');
    expect(d.panels.linkDialog.open).toBe(true);
    (document.activeElement as HTMLElement).blur();
    d.key('Escape');
    expect(d.panels.linkDialog.open).toBe(false);
  });

  it('Tab stays inside the dialog', async () => {
    const d = await openDialog('say hello', 5, 10);
    d.find('link-confirm')!.focus();
    expect(d.key('Tab').defaultPrevented).toBe(true);
    expect(d.find('link-dialog')!.contains(document.activeElement)).toBe(true);
    d.find('link-close')!.focus();
    d.key('Tab', { shiftKey: true });
    expect(document.activeElement).toBe(d.find('link-confirm'));
  });
});
