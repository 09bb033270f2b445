// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import { EditorController } from '../editor/EditorController.svelte';
import { editorEnvironment } from '../editor/environment';
import { mountEditor } from '../editor/mountEditor';
import { createTestEditor, installLayoutStubs, pressKey } from '../editor/testing/editorKit';
import { Notices } from '../shell/Notices.svelte';
import { UiPanels } from '../shell/UiPanels.svelte';
import { installWindowHandlers } from '../shell/windowWiring';
import { editorKeyBindings, isActive, isEnabled, runAction } from './action';
import type { ActionContext } from './actionContext';
import { actionById, PAGE_ACTIONS } from './pageActions';

const LINKED: JSONContent = {
  type: 'doc',
  content: [
    { type: 'paragraph', content: [{ type: 'text', text: 'go', marks: [{ type: 'link', attrs: { href: 'https://x.org' } }] }] },
    { type: 'paragraph', content: [{ type: 'text', text: 'on' }] },
  ],
};

/** A page of stores that records what the actions asked of them. */
function page() {
  const log: string[] = [];
  const panels = new UiPanels();
  const opened: unknown[] = [];
  const openLinkDialog = panels.openLinkDialog.bind(panels);
  panels.openLinkDialog = (initial) => {
    opened.push(initial);
    openLinkDialog(initial);
  };
  const controller = new EditorController();
  const context: ActionContext = {
    controller,
    session: {
      save: async () => (log.push('save'), true),
      saveAs: async () => (log.push('save-as'), true),
      openViaDialog: async () => void log.push('open'),
      confirmDiscardIfDirty: async () => true,
      newDocument: () => void log.push('new'),
      directory: null,
    },
    workspace: { openFolder: async () => void log.push('open-folder'), folder: null },
    panels,
    settings: {
      value: { editor: { focusMode: false }, imageAssetDir: 'assets', sidebar: { visible: true, tab: 'files' }, spellcheck: { enabled: true } },
      update: async (patch) =>
        void log.push(
          patch.sidebar ? `sidebar:${patch.sidebar.visible}` : patch.spellcheck ? `spellcheck:${patch.spellcheck.enabled}` : 'focus',
        ),
    },
    notices: new Notices(),
    pictures: { pickFile: async () => null, copyImageToAssets: () => Promise.reject('not here') },
  };
  const editorPanels = { openLinkDialog: (initial?: unknown) => panels.openLinkDialog(initial as never), openImage: () => {}, showCommittedBlock: () => {} };
  const env = editorEnvironment({ panels: editorPanels, keyBindings: editorKeyBindings(PAGE_ACTIONS, context) });
  return { log, panels, opened, controller, context, env };
}

const cleanups: (() => void)[] = [];
afterEach(() => {
  for (const cleanup of cleanups.splice(0)) cleanup();
  document.body.innerHTML = '';
});

/** The editor as the page mounts it, with the window's handlers installed beside it. */
function mountedPage() {
  installLayoutStubs();
  const p = page();
  const element = document.createElement('div');
  document.body.appendChild(element);
  cleanups.push(mountEditor({ element, session: { markdown: '', setMarkdown: () => {} }, controller: p.controller, env: p.env }));
  cleanups.push(installWindowHandlers(window, PAGE_ACTIONS, p.context));
  const editor = p.controller.editor!;
  editor.commands.setContent(LINKED);
  editor.commands.setTextSelection({ from: 1, to: 7 });
  const press = (target: EventTarget, key: string, init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  };
  return { ...p, editor, press };
}

describe('the link action', () => {
  it('Mod-k in the editor opens the link dialog with the link and the selected text', () => {
    const p = page();
    const editor = createTestEditor(LINKED, [], p.env);
    cleanups.push(() => editor.destroy());
    p.controller.setEditor(editor);
    editor.commands.setTextSelection({ from: 1, to: 7 });
    expect(pressKey(editor, 'k', { ctrlKey: true })).toBe(true);
    expect(p.panels.linkDialog).toEqual({ open: true, initial: { href: 'https://x.org', text: 'go on' } });
  });

  it('one Ctrl+K inside the editor opens the link dialog once, with the link at the selection', () => {
    const p = mountedPage();
    const event = p.press(p.editor.view.dom, 'k');
    expect(event.defaultPrevented).toBe(true);
    expect(p.opened).toEqual([{ href: 'https://x.org', text: 'go on' }]);
    expect(p.panels.linkDialog).toEqual({ open: true, initial: { href: 'https://x.org', text: 'go on' } });
  });

  it('Ctrl+K outside the editor opens it once through the window', () => {
    const p = mountedPage();
    p.press(document.body, 'k', { shiftKey: true });
    expect(p.opened).toEqual([{ href: 'https://x.org', text: 'go on' }]);
  });
});

describe('the window keys and the editor keys run each action once', () => {
  it.each([
    ['s', {}, ['save']],
    ['s', { shiftKey: true }, ['save-as']],
    ['o', {}, ['open']],
    ['f', { shiftKey: true }, ['focus']],
    ['\\', {}, ['sidebar:false']],
  ] as const)('Ctrl+%s %o inside the editor', async (key, init, expected) => {
    const p = mountedPage();
    p.press(p.editor.view.dom, key, init);
    await Promise.resolve();
    expect(p.log).toEqual(expected);
  });

  it('Ctrl+P opens the recent files dialog, from the editor and from elsewhere', async () => {
    const p = mountedPage();
    p.press(p.editor.view.dom, 'p');
    expect(p.panels.recentFilesPanel.open).toBe(true);
    p.panels.closeRecentFilesPanel();
    p.press(document.body, 'p');
    expect(p.panels.recentFilesPanel.open).toBe(true);
  });

  it('Ctrl+O in a text field is left to the field, Ctrl+S is not', () => {
    const p = mountedPage();
    const input = document.createElement('input');
    document.body.appendChild(input);
    expect(p.press(input, 'o').defaultPrevented).toBe(false);
    expect(p.press(input, 's').defaultPrevented).toBe(true);
    expect(p.log).toEqual(['save']);
  });
});

describe('toolbar actions', () => {
  it('apply only with an editor, run its command and follow the selection', () => {
    const p = page();
    const bold = actionById('bold');
    expect(isEnabled(bold, p.context)).toBe(false);
    expect(runAction(bold, p.context)).toBe(false);
    const editor = createTestEditor(LINKED, [], p.env);
    cleanups.push(() => editor.destroy());
    p.controller.setEditor(editor);
    editor.commands.setTextSelection({ from: 5, to: 7 });
    expect(isEnabled(bold, p.context)).toBe(true);
    expect(isActive(bold, p.context)).toBe(false);
    expect(runAction(bold, p.context)).toBe(true);
    expect(isActive(bold, p.context)).toBe(true);
    expect(editor.getJSON().content![1].content![0].marks).toEqual([{ type: 'bold' }]);
  });

  it('undo applies only when there is something to undo', () => {
    const p = page();
    const editor = createTestEditor(LINKED, [], p.env);
    cleanups.push(() => editor.destroy());
    p.controller.setEditor(editor);
    const undo = actionById('undo');
    expect(isEnabled(undo, p.context)).toBe(false);
    runAction(actionById('horizontalRule'), p.context);
    expect(isEnabled(undo, p.context)).toBe(true);
  });
});

describe('the formula buttons', () => {
  const TWO_LINES: JSONContent = {
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'let x^2 be' }] },
      { type: 'paragraph', content: [{ type: 'text', text: 'next' }] },
    ],
  };

  /** The formulas of the document, in order, each as [node, source]. */
  function formulasOf(editor: ReturnType<typeof createTestEditor>): [string, string][] {
    const found: [string, string][] = [];
    editor.state.doc.descendants((node) => {
      if (node.type.name.startsWith('math')) found.push([node.type.name, node.attrs.latex]);
    });
    return found;
  }

  it.each([
    ['math-inline', { from: 5, to: 8 }, [['mathInline', 'x^2']], 'let  be|next'],
    ['math-inline', { from: 4, to: 9 }, [['mathInline', 'x^2']], 'letbe|next'],
    ['math-inline', { from: 5, to: 5 }, [['mathInline', 'a^2 + b^2 = c^2']], 'let x^2 be|next'],
    ['math-block', { from: 5, to: 5 }, [['mathBlock', '\\int_0^1 x^2 \\, dx = \\frac{1}{3}']], 'let |x^2 be|next'],
    ['math-block', { from: 9, to: 16 }, [['mathBlock', 'be nex']], 'let x^2 |t'],
  ] as const)('%s with the selection %o inserts %j', (id, selection, expected, text) => {
    const p = page();
    const editor = createTestEditor(TWO_LINES, [], p.env);
    cleanups.push(() => editor.destroy());
    p.controller.setEditor(editor);
    editor.commands.setTextSelection(selection);
    expect(runAction(actionById(id), p.context)).toBe(true);
    expect(formulasOf(editor)).toEqual(expected);
    const { doc } = editor.state;
    expect(doc.textBetween(0, doc.content.size, '|')).toBe(text);
  });

  it('apply only with an editor', () => {
    const p = page();
    expect(isEnabled(actionById('math-inline'), p.context)).toBe(false);
    expect(isEnabled(actionById('math-block'), p.context)).toBe(false);
  });
});

describe('the spell-check toggle', () => {
  it('is active while checking is on and turns it off', async () => {
    const p = page();
    const toggle = actionById('toggle-spellcheck');
    expect([toggle.label, isActive(toggle, p.context)]).toEqual(['拼写检查', true]);
    expect(runAction(toggle, p.context)).toBe(true);
    await Promise.resolve();
    expect(p.log).toEqual(['spellcheck:false']);
  });
});

describe('the diagram button', () => {
  it('inserts the sample flowchart, with no theme of its own, in place of the selection', () => {
    const p = page();
    const editor = createTestEditor(LINKED, [], p.env);
    cleanups.push(() => editor.destroy());
    expect(isEnabled(actionById('mermaid'), p.context)).toBe(false);
    p.controller.setEditor(editor);
    editor.commands.setTextSelection({ from: 5, to: 7 });
    expect(runAction(actionById('mermaid'), p.context)).toBe(true);
    const blocks: [string, unknown][] = [];
    editor.state.doc.forEach((block) => blocks.push([block.type.name, block.type.name === 'mermaid' ? block.attrs : block.textContent]));
    expect(blocks).toEqual([
      ['paragraph', 'go'],
      ['mermaid', expect.objectContaining({ code: 'graph TD\n  A[开始] --> B{判断}\n  B -->|是| C[完成]\n  B -->|否| A', theme: null })],
      ['paragraph', ''],
    ]);
    expect(actionById('mermaid').label).toBe('插入 Mermaid 图表');
  });
});
