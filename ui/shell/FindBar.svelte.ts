// The find bar's store: whether it is open (and its replace row), the query,
// the replacement and the three switches, and what the editor's search
// answers (count, current match, the engine's message for a bad expression).
// The search itself lives in the editor (`editor/find/`); this store only
// hands it the query and runs its commands.
import type { Editor } from '@tiptap/core';
import { runOnView, type EditorCommand } from '../editor/editorCommand';
import { documentMarkdown } from '../editor/markdownPieces';
import {
  EXPRESSION_TOO_SLOW,
  ExpressionTrial,
  findNext,
  findPattern,
  findPrevious,
  findStatus,
  replaceAll,
  replaceCurrent,
  setFindOptions,
  type FindOptions,
  type FindStatus,
} from '../editor/find';
import type { NoticeSink } from './Notices.svelte';

export const FIND_LABELS = {
  find: '查找',
  replace: '替换',
  replaceAll: '全部替换',
  caseSensitive: '区分大小写',
  wholeWord: '全词匹配',
  regex: '正则表达式',
  none: '无结果',
  previous: '上一个（Shift+Enter）',
  next: '下一个（Enter）',
  close: '关闭（Esc）',
  toggleReplace: '切换替换',
} as const;

/** The notice after replacing every match. */
export const replacedText = (count: number) => `已替换 ${count} 处`;

/** The longest selection taken as the query when the bar opens. */
const SEEDED_MAX = 200;

export interface FindEditorLink {
  readonly editor: Editor | null;
  /** Read first by every query, so views follow each transaction. */
  readonly version: number;
}

const CLOSED_STATUS: FindStatus = { open: false, count: 0, current: -1, error: null, searching: false };

export type FindSwitch = 'caseSensitive' | 'wholeWord' | 'regex';

export class FindBar {
  isOpen = $state(false);
  replaceOpen = $state(false);
  query = $state('');
  replacement = $state('');
  caseSensitive = $state(false);
  wholeWord = $state(false);
  regex = $state(false);
  /** Raised each time the bar asks for its find field to take the focus. */
  focusRequests = $state(0);

  readonly #editor: FindEditorLink;
  readonly #notices: NoticeSink;
  readonly #trial: ExpressionTrial;
  /** Expressions already run over the document in time. */
  readonly #quick = new Set<string>();

  constructor(editor: FindEditorLink, notices: NoticeSink, trial = new ExpressionTrial()) {
    this.#editor = editor;
    this.#notices = notices;
    this.#trial = trial;
  }

  /** What the editor's search answers now. */
  get status(): FindStatus {
    void this.#editor.version;
    const editor = this.#editor.editor;
    return editor && !editor.isDestroyed ? findStatus(editor.state) : CLOSED_STATUS;
  }

  /**
   * "n / m", "? / m" before a match is current, "无结果", or empty without a
   * query. While a new query waits for its search the last answer stays, so
   * the count does not flicker as the user types.
   */
  get countText(): string {
    const { count, current, error, searching } = this.status;
    if (this.query === '' || error) return '';
    if (count === 0) return searching ? '' : FIND_LABELS.none;
    return `${current >= 0 ? current + 1 : '?'} / ${count}`;
  }

  /** Opens the bar (with the replace row for 'replace'), the selected text as the query when it is a short piece of one line. */
  show(mode: 'find' | 'replace'): void {
    const seeded = this.#selectedText();
    if (seeded) this.query = seeded;
    if (mode === 'replace') this.replaceOpen = true;
    else if (!this.isOpen) this.replaceOpen = false;
    this.isOpen = true;
    this.focusRequests += 1;
    this.#push();
  }

  close(): void {
    if (!this.isOpen) return;
    this.isOpen = false;
    this.#trial.cancel();
    this.#quick.clear();
    const editor = this.#liveEditor();
    if (!editor) return;
    editor.view.dispatch(setFindOptions(editor.state, null));
    editor.commands.focus();
  }

  toggleReplace(): void {
    this.replaceOpen = !this.replaceOpen;
  }

  setQuery(query: string): void {
    this.query = query;
    this.#push();
  }

  toggle(name: FindSwitch): void {
    this[name] = !this[name];
    this.#push();
  }

  next(): void {
    this.#run(findNext);
  }

  previous(): void {
    this.#run(findPrevious);
  }

  replace(): void {
    this.#run(replaceCurrent(this.replacement));
  }

  replaceAll(): void {
    this.#run(replaceAll(this.replacement, (count) => this.#notices.info(replacedText(count))));
  }

  /** Hands the query to the editor again when its search was reset (a new document loaded with the bar open). */
  keepInEditor(): void {
    if (this.isOpen && !this.status.open && this.#liveEditor()) this.#push();
  }

  #options(): FindOptions {
    return { query: this.query, caseSensitive: this.caseSensitive, wholeWord: this.wholeWord, regex: this.regex };
  }

  #push(): void {
    const editor = this.#liveEditor();
    if (!editor || !this.isOpen) return;
    const options = this.#options();
    const expression = options.regex ? findPattern(options).regex : null;
    const key = expression ? `/${expression.source}/${expression.flags}` : '';
    this.#trial.cancel();
    if (!expression || this.#quick.has(key) || !this.#trial.possible) return this.#hand(options);
    // The last answer stays shown while the expression is tried.
    void this.#trial.run(expression, documentMarkdown(editor.state.doc)).then((verdict) => {
      if (verdict === null) return;
      if (verdict === 'fast') this.#quick.add(key);
      this.#hand(verdict === 'fast' ? options : { ...options, refused: EXPRESSION_TOO_SLOW });
    });
  }

  #hand(options: FindOptions): void {
    const editor = this.#liveEditor();
    if (editor && this.isOpen) editor.view.dispatch(setFindOptions(editor.state, options));
  }

  #run(command: EditorCommand): void {
    const editor = this.#liveEditor();
    if (editor && this.isOpen) runOnView(command, editor.view);
  }

  #liveEditor(): Editor | null {
    const editor = this.#editor.editor;
    return editor && !editor.isDestroyed ? editor : null;
  }

  #selectedText(): string {
    const editor = this.#liveEditor();
    if (!editor) return '';
    const { from, to, empty } = editor.state.selection;
    if (empty || to - from > SEEDED_MAX) return '';
    const text = editor.state.doc.textBetween(from, to, '\n');
    return text.includes('\n') ? '' : text;
  }
}
