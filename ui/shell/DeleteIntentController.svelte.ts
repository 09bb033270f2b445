// The delete guard's side in the page: the question on show, the answer the
// user gave last (for a few seconds), and the line telling what was done.
import type { Editor } from '@tiptap/core';
import {
  buildAction,
  showDeleteHighlight,
  type DeleteConflict,
  type DeleteIntentHost,
  type DeleteIntentSettings,
  type SceneId,
} from '../editor/deleteIntent';

export const DELETE_NOTICE_MS = 4000;

export const DELETE_MESSAGES = {
  noEditor: '编辑器尚未就绪，未执行删除',
  unavailable: '当前结构下该操作不可用，未做改动',
  mergedAsText: '已按文本合并并保留 Markdown 源码；在这段源码上右键可选「还原为表格 / 图表」',
} as const;

/** Why an answer changed nothing, for the answers that can fail in a way worth naming. */
const NOTHING_DONE: Readonly<Record<string, string>> = {
  'delete-empty-line': '这个结构旁边没有空行，未做改动',
  'join-with-previous': '已经是列表第一项，没有可合并的上一项',
  'lift-item': '这一项没有内容可以提升层级',
  'delete-last-line': '代码块已经是空的，未做改动',
};

export interface DeleteIntentSettingsStore {
  readonly value: { deleteIntent: DeleteIntentSettings };
  update(patch: { deleteIntent: { rememberLastChoice: boolean } }): Promise<void>;
}

export interface DeleteIntentControllerOptions {
  settings: DeleteIntentSettingsStore;
  editor: () => Editor | null;
  now?: () => number;
  /** Runs work after the current change has finished (never inside the editor's filter). */
  later?: (work: () => void) => void;
}

interface LastChoice {
  scene: SceneId;
  choice: string;
  at: number;
}

export class DeleteIntentController {
  /** The question on show; the dialog is open exactly while it is set. */
  view = $state.raw<DeleteConflict | null>(null);
  /** What the last answer did, or why it did nothing. */
  notice = $state<string | null>(null);

  #lastChoice: LastChoice | null = null;
  #noticeTimer: ReturnType<typeof setTimeout> | null = null;
  readonly #settings: DeleteIntentSettingsStore;
  readonly #editor: () => Editor | null;
  readonly #now: () => number;
  readonly #later: (work: () => void) => void;

  constructor(options: DeleteIntentControllerOptions) {
    this.#settings = options.settings;
    this.#editor = options.editor;
    this.#now = options.now ?? Date.now;
    this.#later = options.later ?? ((work) => setTimeout(work, 0));
  }

  /** What the editor is handed. */
  host(): DeleteIntentHost {
    return {
      settings: () => this.#settings.value.deleteIntent,
      present: (conflict) => this.present(conflict),
    };
  }

  get settings(): DeleteIntentSettings {
    return this.#settings.value.deleteIntent;
  }

  /** Asks about a refused change, or answers it as last time when that was moments ago in the same scene. */
  present(conflict: DeleteConflict): void {
    const remembered = this.#rememberedFor(conflict);
    if (remembered) {
      this.#later(() => {
        if (this.view === null) this.apply(conflict, remembered);
      });
      return;
    }
    this.#setNotice(null);
    this.view = conflict;
    this.#later(() => {
      const editor = this.#editor();
      if (editor && this.view === conflict) showDeleteHighlight(editor.view, conflict);
    });
  }

  #rememberedFor(conflict: DeleteConflict): string | null {
    const last = this.#lastChoice;
    const { rememberLastChoice, rememberWindowMs } = this.settings;
    if (!rememberLastChoice || !last || last.scene !== conflict.scene) return null;
    return this.#now() - last.at <= rememberWindowMs ? last.choice : null;
  }

  /** The dialog's answer. */
  resolve(choiceId: string): void {
    const conflict = this.view;
    if (!conflict) return;
    this.#close();
    this.apply(conflict, choiceId);
  }

  cancel(): void {
    this.#close();
    this.#setNotice(null);
    this.#focusEditor();
  }

  apply(conflict: DeleteConflict, choiceId: string): void {
    if (choiceId === 'cancel') {
      this.#setNotice(null);
      this.#focusEditor();
      return;
    }
    const editor = this.#editor();
    if (!editor || editor.isDestroyed) {
      this.#setNotice(DELETE_MESSAGES.noEditor);
      return;
    }
    const tr = buildAction(conflict, choiceId, editor.state);
    if (!tr) {
      this.#setNotice(NOTHING_DONE[choiceId] ?? DELETE_MESSAGES.unavailable);
      this.#focusEditor();
      return;
    }
    this.#setNotice(null);
    if (this.settings.rememberLastChoice) this.#lastChoice = { scene: conflict.scene, choice: choiceId, at: this.#now() };
    editor.view.dispatch(tr);
    this.#focusEditor();
    if (choiceId === 'merge-as-text') this.#setNotice(DELETE_MESSAGES.mergedAsText);
  }

  dismissNotice(): void {
    this.#setNotice(null);
  }

  /** The dialog's "remember my choice" switch, written to the settings at once. */
  setRememberLastChoice(on: boolean): Promise<void> {
    return this.#settings.update({ deleteIntent: { rememberLastChoice: on } });
  }

  /** Drops the notice's timer; the page never does this, tests do. */
  stop(): void {
    if (this.#noticeTimer) clearTimeout(this.#noticeTimer);
    this.#noticeTimer = null;
  }

  #close(): void {
    this.view = null;
    const editor = this.#editor();
    if (editor && !editor.isDestroyed) showDeleteHighlight(editor.view, null);
  }

  #focusEditor(): void {
    const editor = this.#editor();
    if (editor && !editor.isDestroyed) editor.view.focus();
  }

  #setNotice(text: string | null): void {
    this.stop();
    this.notice = text;
    if (text === null) return;
    this.#noticeTimer = setTimeout(() => {
      this.notice = null;
      this.#noticeTimer = null;
    }, DELETE_NOTICE_MS);
  }
}
