// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { EXPRESSION_TOO_SLOW, ExpressionTrial, FIND_DELAY_MS, TRIAL_MS } from '../editor/find';
import { loadedEditor } from '../editor/testing/editorKit';
import { matchesShortcut } from '../actions/shortcuts';
import { actionById } from '../actions/pageActions';
import { FIND_LABELS, FindBar, replacedText } from './FindBar.svelte';
import { Notices } from './Notices.svelte';

let editors: Editor[] = [];
afterEach(() => {
  vi.useRealTimers();
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

function bar(text: string) {
  vi.useFakeTimers();
  const { controller, editor } = loadedEditor(text, editors);
  const notices = new Notices();
  return { controller, editor, notices, find: new FindBar(controller, notices) };
}

describe('the find bar', () => {
  it('searches after the pause, counts, moves and says when nothing matches', () => {
    const { find, editor } = bar('alpha beta alpha\n\nalpha\n');
    find.show('find');
    expect(find.replaceOpen).toBe(false);
    find.setQuery('alp');
    find.setQuery('alpha');
    expect(find.countText).toBe('');
    vi.advanceTimersByTime(FIND_DELAY_MS);
    expect(find.countText).toBe('1 / 3');
    find.next();
    expect(find.countText).toBe('2 / 3');
    find.previous();
    find.previous();
    expect(find.countText).toBe('3 / 3');
    expect(editor.state.selection.$from.parent.textContent).toBe('alpha');

    find.setQuery('gamma');
    vi.advanceTimersByTime(FIND_DELAY_MS);
    expect(find.countText).toBe(FIND_LABELS.none);
  });

  it('shows the message of a bad expression and no count', () => {
    const { find } = bar('a [b] c\n');
    find.show('find');
    find.toggle('regex');
    find.setQuery('[b');
    expect(find.status.error).toMatch(/\S/);
    expect(find.countText).toBe('');
    find.setQuery('\\[b\\]');
    vi.advanceTimersByTime(FIND_DELAY_MS);
    expect(find.status.error).toBeNull();
    expect(find.countText).toBe('1 / 1');
  });

  it('opens on the selected text, replaces all with a notice, and closing clears the marks', () => {
    const { find, editor, controller, notices } = bar('one two one\n');
    editor.commands.setTextSelection({ from: 1, to: 4 });
    find.show('replace');
    expect(find.query).toBe('one');
    expect(find.replaceOpen).toBe(true);
    vi.advanceTimersByTime(FIND_DELAY_MS);
    expect(editor.view.dom.querySelectorAll('.qv-find-match')).toHaveLength(2);
    find.replacement = '1';
    find.replaceAll();
    expect(controller.getMarkdown()).toBe('1 two 1\n');
    expect(notices.current?.text).toBe(replacedText(2));
    find.setQuery('two');
    vi.advanceTimersByTime(FIND_DELAY_MS);
    expect(editor.view.dom.querySelectorAll('.qv-find-match')).toHaveLength(1);
    find.close();
    expect(find.isOpen).toBe(false);
    expect(editor.view.dom.querySelectorAll('.qv-find-match')).toHaveLength(0);
  });

  it('takes its keys from the action table: Ctrl+F, Ctrl+H, F3 and Shift+F3', () => {
    const key = (init: KeyboardEventInit) => new KeyboardEvent('keydown', init);
    expect(matchesShortcut(actionById('find').shortcut!, key({ key: 'f', ctrlKey: true }))).toBe(true);
    expect(matchesShortcut(actionById('find').shortcut!, key({ key: 'F', ctrlKey: true, shiftKey: true }))).toBe(false);
    expect(matchesShortcut(actionById('replace').shortcut!, key({ key: 'h', ctrlKey: true }))).toBe(true);
    expect(matchesShortcut(actionById('find-next').shortcut!, key({ key: 'F3' }))).toBe(true);
    expect(matchesShortcut(actionById('find-next').shortcut!, key({ key: 'F3', ctrlKey: true }))).toBe(false);
    expect(matchesShortcut(actionById('find-previous').shortcut!, key({ key: 'F3', shiftKey: true }))).toBe(true);
  });

  describe('a regular expression is tried in a worker first', () => {
    // A stand-in worker: it answers at once, or never, as one stuck in an expression.
    function stubWorker(answers: boolean) {
      const made: { terminated: boolean }[] = [];
      class StubWorker {
        onmessage: ((event: { data: unknown }) => void) | null = null;
        onerror: unknown = null;
        terminated = false;
        constructor() {
          made.push(this);
        }
        postMessage(request: { id: number }) {
          if (answers) queueMicrotask(() => this.onmessage?.({ data: { id: request.id } }));
        }
        terminate() {
          this.terminated = true;
        }
      }
      vi.stubGlobal('Worker', StubWorker);
      return made;
    }
    afterEach(() => vi.unstubAllGlobals());

    it.each([
      ['one that runs in time is searched', true, null, '1 / 1'],
      ['one stuck in the text is refused and its worker stopped', false, EXPRESSION_TOO_SLOW, ''],
    ])('%s', async (_, answers, error, count) => {
      const made = stubWorker(answers);
      const { controller, notices } = bar('aaaab\n');
      const tried = new FindBar(controller, notices, new ExpressionTrial(() => new Worker('')));
      tried.show('find');
      tried.toggle('regex');
      tried.setQuery('(a+)+b');
      await vi.advanceTimersByTimeAsync(TRIAL_MS + FIND_DELAY_MS);
      expect(tried.status.error).toBe(error);
      expect(tried.countText).toBe(count);
      expect(made[0].terminated).toBe(!answers);
    });
  });
});
