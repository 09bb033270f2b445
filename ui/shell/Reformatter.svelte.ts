// Reformatting the document on request: the preview the dialog shows (how
// many blocks change and the first few before and after) and, once the user
// confirms, the change itself as one undo step. Nothing else ever reformats:
// opening and saving write every untouched block as it was read.
import type { Editor } from '@tiptap/core';
import type { ReformatOutcome } from '../codec/documentReformatter';
import { applyReformat, planApplies, reformatInput, reformatPlan, type ReformatPlan } from '../editor/reformatDocument';
import type { NoticeSink } from './Notices.svelte';

export const REFORMAT_TEXTS = {
  action: '重新格式化文档',
  confirm: '重新格式化',
  cancel: '取消',
  alreadyUniform: '文档已经是统一格式，无需重新格式化',
  stillReading: '文档仍在读取，读完后才能重新格式化',
  slowSource: '文档中有解析过慢、保留为源码的部分，无法重新格式化',
  changedMeanwhile: '文档在此期间有了改动，没有重新格式化',
  working: '正在检查需要重新格式化的块…',
} as const;

/** The dialog's headline. */
export const reformatCountText = (count: number) => `将重新格式化 ${count} 个块`;
/** The notice once applied. */
export const reformattedText = (count: number) => `已重新格式化 ${count} 个块，可撤销（Ctrl+Z）`;

/** How long the work goes on before the user is told it is under way. */
const WORKING_NOTICE_AFTER_MS = 400;

/** How many changed blocks the dialog shows before and after. */
export const PREVIEW_SAMPLES = 3;

export interface ReformatSample {
  readonly before: string;
  readonly after: string;
  readonly spacingOnly: boolean;
}

export interface ReformatPreview {
  readonly count: number;
  /** The first changed blocks, in order. */
  readonly samples: readonly ReformatSample[];
}

export interface ReformatEditorLink {
  readonly editor: Editor | null;
}

/** Where the reformatting is worked out (the document worker, or the page). */
export interface ReformatWorker {
  reformat(blocks: readonly unknown[]): Promise<ReformatOutcome | null>;
}

export class Reformatter {
  /** What the dialog shows; null while it is closed. */
  preview = $state.raw<ReformatPreview | null>(null);
  /** Whether the reformatting is being worked out. */
  busy = $state(false);

  #plan: ReformatPlan | null = null;
  readonly #editor: ReformatEditorLink;
  readonly #worker: ReformatWorker;
  readonly #notices: NoticeSink;

  constructor(editor: ReformatEditorLink, worker: ReformatWorker, notices: NoticeSink) {
    this.#editor = editor;
    this.#worker = worker;
    this.#notices = notices;
  }

  /** Works out the reformatting and shows its preview, or says why there is none. */
  async start(): Promise<void> {
    const editor = this.#editor.editor;
    if (!editor || editor.isDestroyed || this.busy) return;
    const input = reformatInput(editor.state);
    if (input === null) return this.#notices.info(REFORMAT_TEXTS.stillReading);
    this.busy = true;
    // Said only when it takes long enough to be noticed (a large file), so
    // that a small one's preview does not open under a stale notice.
    const working = setTimeout(() => this.#notices.info(REFORMAT_TEXTS.working), WORKING_NOTICE_AFTER_MS);
    let outcome: ReformatOutcome | null;
    try {
      outcome = await this.#worker.reformat(input.blocks);
    } finally {
      clearTimeout(working);
      this.busy = false;
    }
    if (outcome === null || editor.isDestroyed || this.#editor.editor !== editor) return;
    if (outcome.refused) return this.#notices.info(REFORMAT_TEXTS.slowSource);
    if (outcome.changed.length === 0) return this.#notices.info(REFORMAT_TEXTS.alreadyUniform);
    const plan = reformatPlan(editor.schema, input.nodes, outcome.changed);
    if (!planApplies(editor.state, plan)) return this.#notices.info(REFORMAT_TEXTS.changedMeanwhile);
    this.#plan = plan;
    const samples = plan.changed.slice(0, PREVIEW_SAMPLES).map(({ before, after, spacingOnly }) => ({ before, after, spacingOnly }));
    this.preview = { count: plan.changed.length, samples };
  }

  /** Applies the reformatting shown and closes the preview. */
  confirm(): void {
    const plan = this.#plan;
    this.cancel();
    const editor = this.#editor.editor;
    if (!plan || !editor || editor.isDestroyed) return;
    const tr = applyReformat(editor.state, plan);
    if (!tr) return this.#notices.error(REFORMAT_TEXTS.changedMeanwhile);
    editor.view.dispatch(tr);
    editor.view.focus();
    this.#notices.info(reformattedText(plan.changed.length));
  }

  /** Closes the preview; the document stays as it is. */
  cancel(): void {
    this.#plan = null;
    this.preview = null;
  }
}
