// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { EDITOR_NOT_READY, EditorController } from './EditorController.svelte';
import { editorEnvironment } from './environment';
import { LINK_OPEN_FAILED, mountEditor, type EditorSessionLink } from './mountEditor';
import { createTestEditor, cursorAtEndOf, typeText } from './testing/editorKit';
import { markdownToDocument } from '../codec';
import type { DocumentReader, FirstPart } from '../codec/documentReader';
import { READ_TOO_LONG, WHOLE_DOCUMENT_FAILED } from './loadDocument';

const DEGRADING = '[a]: /x\n\n[b]: /y\n';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
  vi.useRealTimers();
});

function newEditor(): Editor {
  const editor = createTestEditor();
  editors.push(editor);
  return editor;
}

describe('without an editor', () => {
  it('answers empty and holds only the latest text', () => {
    const controller = new EditorController();
    expect(controller.getMarkdown()).toBe('');
    expect(controller.getHTML()).toBe('');
    expect(controller.getJSON()).toEqual({ type: 'doc', content: [] });
    expect(controller.isActive('bold')).toBe(false);
    expect(controller.canUndo()).toBe(false);
    expect(controller.canRedo()).toBe(false);
    expect(controller.canApply(() => true)).toBe(false);
    expect(() => controller.commandChain()).toThrow(EDITOR_NOT_READY);
    controller.focus();
    controller.flushPendingChanges();
  });

  it('applies the latest held text when the editor arrives, with no undo', () => {
    const controller = new EditorController();
    controller.setMarkdown('a\n');
    controller.setMarkdown('b\n');
    expect(controller.pendingMarkdown).toBe('b\n');
    controller.setEditor(newEditor());
    expect(controller.getMarkdown()).toBe('b\n');
    expect(controller.pendingMarkdown).toBeNull();
    expect(controller.canUndo()).toBe(false);
  });
});

describe('with an editor', () => {
  let controller: EditorController;
  let editor: Editor;
  beforeEach(() => {
    controller = new EditorController();
    editor = newEditor();
    controller.setEditor(editor);
  });

  it('setEditor with the same editor changes nothing', () => {
    controller.setMarkdown('x\n');
    const version = controller.version;
    controller.pendingMarkdown = 'y\n';
    controller.setEditor(editor);
    expect(controller.version).toBe(version);
    expect(controller.getMarkdown()).toBe('x\n');
  });

  it('raises version on every transaction and at the end of a load', () => {
    const start = controller.version;
    editor.commands.insertContent('q');
    expect(controller.version).toBe(start + 1);
    controller.setMarkdown('z\n');
    // The content replacement is one transaction, the end of the load one more.
    expect(controller.version).toBe(start + 3);
  });

  it('a load leaves nothing to undo even after edits', () => {
    controller.setMarkdown('one\n');
    cursorAtEndOf(editor, 'one');
    typeText(editor, ' two');
    expect(controller.canUndo()).toBe(true);
    controller.setMarkdown('three\n');
    expect(controller.canUndo()).toBe(false);
    expect(controller.canRedo()).toBe(false);
    expect(editor.state.selection.from).toBe(1);
  });

  it('a load emits no update event', () => {
    const updates = vi.fn();
    editor.on('update', updates);
    controller.setMarkdown('# title\n');
    expect(updates).not.toHaveBeenCalled();
  });

  it('diagnostics are those of the last load', () => {
    controller.setMarkdown(DEGRADING);
    expect(controller.diagnostics).toEqual(['无法识别的块级语法「definition」已作为源码块保留。', '无法识别的块级语法「definition」已作为源码块保留。']);
    controller.setMarkdown('clean\n');
    expect(controller.diagnostics).toEqual([]);
    controller.setMarkdown(DEGRADING);
    controller.setEditor(null);
    expect(controller.diagnostics).toHaveLength(2);
  });

  it('stops counting the transactions of a detached editor', () => {
    controller.setEditor(null);
    const version = controller.version;
    editor.commands.insertContent('q');
    expect(controller.version).toBe(version);
  });

  it('runs command chains that start by focusing the editor', () => {
    controller.setMarkdown('word\n');
    controller.commandChain().selectAll().toggleBold().run();
    expect(controller.isActive('bold')).toBe(true);
    expect(controller.getMarkdown()).toBe('**word**\n');
  });
});

describe('the editor host', () => {
  function host(markdown: string, openUrl: (href: string) => unknown = () => undefined) {
    const element = document.createElement('div');
    document.body.appendChild(element);
    const pushed: string[] = [];
    const session: EditorSessionLink = {
      markdown,
      setMarkdown: (text) => pushed.push(text),
    };
    const controller = new EditorController();
    const unmount = mountEditor({ element, session, controller, env: editorEnvironment({ host: { openUrl } }) });
    editors.push(controller.editor!);
    // Let the editor take its initial focus before the test places the cursor.
    if (vi.isFakeTimers()) vi.advanceTimersByTime(0);
    return { controller, pushed, unmount, editor: controller.editor!, element };
  }

  it('shows the session text without storing its diagnostics', () => {
    const { controller } = host(DEGRADING);
    expect(controller.getMarkdown()).toBe(DEGRADING);
    expect(controller.diagnostics).toEqual([]);
    expect(controller.editor?.view.dom.classList.contains('qv-prose')).toBe(true);
    expect(controller.editor?.view.dom.getAttribute('spellcheck')).toBe('true');
  });

  it('pushes 200 ms after the last change, not before', () => {
    vi.useFakeTimers();
    const { editor, pushed } = host('first\n');
    cursorAtEndOf(editor, 'first');
    typeText(editor, 'x');
    vi.advanceTimersByTime(150);
    typeText(editor, 'y');
    vi.advanceTimersByTime(199);
    expect(pushed).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(pushed).toEqual(['firstxy\n']);
  });

  it('flush pushes a waiting change at once and nothing when none waits', () => {
    vi.useFakeTimers();
    const { editor, pushed, controller } = host('first\n');
    controller.flushPendingChanges();
    expect(pushed).toEqual([]);
    cursorAtEndOf(editor, 'first');
    typeText(editor, '!');
    controller.flushPendingChanges();
    expect(pushed).toEqual(['first!\n']);
    vi.advanceTimersByTime(1000);
    expect(pushed).toEqual(['first!\n']);
  });

  it('a load does not push', () => {
    vi.useFakeTimers();
    const { controller, pushed } = host('first\n');
    controller.setMarkdown('second\n');
    vi.advanceTimersByTime(1000);
    expect(pushed).toEqual([]);
  });

  it('removing the host drops a waiting push and detaches the editor', () => {
    vi.useFakeTimers();
    const { editor, pushed, controller, unmount } = host('first\n');
    cursorAtEndOf(editor, 'first');
    typeText(editor, '!');
    unmount();
    vi.advanceTimersByTime(1000);
    expect(pushed).toEqual([]);
    expect(controller.editor).toBeNull();
    expect(controller.pendingFlush).toBeNull();
    expect(editor.isDestroyed).toBe(true);
  });

  describe('clicks on links', () => {
    const LINKED = '[site](https://example.org) after\n';

    function click(editor: Editor, modifiers: MouseEventInit) {
      const anchor = editor.view.dom.querySelector('a')!;
      const event = new MouseEvent('click', { bubbles: true, cancelable: true, ...modifiers });
      Object.defineProperty(event, 'target', { value: anchor });
      const handled = editor.view.someProp('handleClick', (f) => f(editor.view, 2, event));
      return { handled: !!handled, prevented: event.defaultPrevented };
    }

    it.each([[{ ctrlKey: true }], [{ metaKey: true }]])('with %j opens the address', (modifiers) => {
      const opened: string[] = [];
      const { editor } = host(LINKED, (href) => opened.push(href));
      expect(click(editor, modifiers)).toEqual({ handled: true, prevented: true });
      expect(opened).toEqual(['https://example.org']);
    });

    it('a plain click goes on to the editor', () => {
      const opened: string[] = [];
      const { editor } = host(LINKED, (href) => opened.push(href));
      expect(click(editor, {}).handled).toBe(false);
      expect(opened).toEqual([]);
    });

    it('a failure to open is logged', async () => {
      const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
      const { editor } = host(LINKED, () => Promise.reject(new Error('no handler')));
      click(editor, { ctrlKey: true });
      await vi.waitFor(() => expect(errors).toHaveBeenCalledWith(LINK_OPEN_FAILED, expect.any(Error)));
      errors.mockRestore();
    });
  });
});

describe('loads through a reader', () => {
  /** A reader whose readings the test hands out, in any order. */
  function manualReader() {
    const waiting: { text: string; finish: (result: FirstPart | null) => void }[] = [];
    const reader: DocumentReader = {
      read: (text) => new Promise((finish) => waiting.push({ text, finish })),
      dispose: () => {},
    };
    return { reader, waiting };
  }
  const settle = () => new Promise((done) => setTimeout(done, 0));
  const wholeDocument = (text: string): FirstPart => {
    const { doc, diagnostics } = markdownToDocument(text);
    return { blocks: doc.content, starts: [], diagnostics, complete: true };
  };

  it('keeps the editor read-only and answers the loading text until the reading is shown', async () => {
    const { reader, waiting } = manualReader();
    const controller = new EditorController(reader);
    const editor = newEditor();
    controller.setEditor(editor);
    controller.setMarkdown('# Title\r\n\r\nbody *text*\r\n');
    expect(editor.isEditable).toBe(false);
    expect(controller.getMarkdown()).toBe('# Title\r\n\r\nbody *text*\r\n');
    waiting[0].finish(wholeDocument(waiting[0].text));
    await settle();
    expect(editor.isEditable).toBe(true);
    expect(editor.getText()).toContain('body text');
    expect(controller.getMarkdown()).toBe('# Title\r\n\r\nbody *text*\r\n');
    expect(controller.canUndo()).toBe(false);
  });

  it('shows only the newest load, whatever order the readings finish in, also when the editor comes later', async () => {
    const { reader, waiting } = manualReader();
    const controller = new EditorController(reader);
    controller.setMarkdown('old\n');
    controller.setMarkdown('new\n');
    expect(controller.hasPendingLoad()).toBe(true);
    waiting[1].finish(wholeDocument('new\n'));
    waiting[0].finish(wholeDocument('old\n'));
    await settle();
    const editor = newEditor();
    controller.setEditor(editor);
    expect(controller.hasPendingLoad()).toBe(false);
    expect(editor.isEditable).toBe(true);
    expect(controller.getMarkdown()).toBe('new\n');
  });

  it('a reading that took too long shows the whole text as one source block that saves unchanged', async () => {
    const { reader, waiting } = manualReader();
    const controller = new EditorController(reader);
    const editor = newEditor();
    controller.setEditor(editor);
    const text = `${'- '.repeat(50)}a\n\nafter\n`;
    controller.setMarkdown(text);
    waiting[0].finish(null);
    await settle();
    expect(controller.diagnostics).toEqual([WHOLE_DOCUMENT_FAILED + READ_TOO_LONG]);
    expect(editor.state.doc.firstChild?.type.name).toBe('rawBlock');
    expect(controller.getMarkdown()).toBe(text);
  });
});
