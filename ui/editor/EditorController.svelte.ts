// The one way the rest of the page reaches the editor. It hides whether an
// editor exists yet: text given before the editor is created is held and
// applied when it arrives.
import type { ChainedCommands, Editor, JSONContent } from '@tiptap/core';
import { EditorState, Selection, type Transaction } from '@tiptap/pm/state';
import { keepingViewAnchored } from './viewAnchor';
import { showDocumentTop, type DocumentPlace } from './documentPlace';
import { UNREAD_SOURCE, type UnreadSourceStorage } from './unreadSource';
import type { DocumentReader, FirstPart, KeptPieceRead, ReadRevision, ReadStep } from '../codec/documentReader';
import { deferFarBlocks, drawAllDeferred, forEachBlock } from './deferredBlocks';
import { documentFromRead, loadDocument } from './loadDocument';
import type { BlockChange } from '../codec/compare/blockChanges';
import { setChangeMarks } from './changeMarks/changeMarkState';
import { blockJSON, documentMarkdown, writtenBlocks, type WrittenBlocks } from './markdownPieces';
import { applyReadRevisions, applyReadStep, diagnosticsAfterKeptRead, type ReadOrigins } from './readParts';
import { headingIndexAt, NO_HEADINGS, type HeadingList } from './outline/headingList';
import { goToHeading } from './outline/goToHeading';
import { OutsideMergePlanner } from '../codec/outsideMergePlanner';
import { mergeTransaction, type MergeChoice, type OutsideMerge } from './outsideMerge';
import { outlineHeadings } from './outline/outlinePlugin';
import { restoreViewPosition, viewPosition, type ViewPosition } from './viewPosition';

export const EDITOR_NOT_READY = '编辑器尚未就绪';

/**
 * Replaces the view's state with a fresh one over the same document and
 * plugins, so every plugin restarts: the undo and redo stacks are empty.
 */
export function resetUndoHistory(editor: Editor): void {
  const { state } = editor.view;
  const fresh = EditorState.create({
    doc: state.doc,
    plugins: state.plugins,
    selection: Selection.atStart(state.doc),
  });
  editor.view.updateState(fresh);
}

export class EditorController {
  /** The current editor; null before the host has created it and after it is destroyed. */
  editor = $state.raw<Editor | null>(null);
  /** Raised on every editor transaction, every change of `editor` and at the end of every load. */
  version = $state(0);
  /** The diagnostics of the last load. */
  diagnostics = $state.raw<string[]>([]);
  /** Markdown given while there was no editor; only the latest is held. */
  pendingMarkdown: string | null = null;
  /** Pushes edits that have not yet reached the document session. */
  pendingFlush: (() => void) | null = null;

  #detachTransactions: (() => void) | null = null;
  readonly #reader: DocumentReader | null;
  /** The text of the newest load while it is being read; the editor stays read-only meanwhile. */
  #reading: string | null = null;
  /** Its first part, once read, waiting for an editor. */
  #read: { text: string; result: FirstPart | null } | null = null;
  /** Later parts of the reading that arrived before the first part was shown. */
  #laterParts: (() => void)[] = [];
  /** Where each block the reading made was read from, for the revisions at its end. */
  #origins: ReadOrigins = new WeakMap();
  #readTicket = 0;
  /** The next document shown starts at its top. */
  #startAtTop = false;
  readonly #planner: OutsideMergePlanner;
  /** A position to go back to once the load waiting for the editor or its reading is shown. */
  #wantedView: ViewPosition | null = null;

  /**
   * With a `reader`, loads are read by it (in a worker) and shown when done;
   * without, they are read in the page at once.
   */
  constructor(reader: DocumentReader | null = null, planner: OutsideMergePlanner = new OutsideMergePlanner()) {
    this.#reader = reader;
    this.#planner = planner;
  }

  setEditor(editor: Editor | null): void {
    if (editor === this.editor) return;
    this.#detachTransactions?.();
    this.#detachTransactions = null;
    this.editor = editor;
    this.version += 1;
    if (!editor) return;
    const onTransaction = () => {
      this.version += 1;
    };
    editor.on('transaction', onTransaction);
    this.#detachTransactions = () => editor.off('transaction', onTransaction);
    const unread = (editor.storage as unknown as Record<string, UnreadSourceStorage | undefined>)[UNREAD_SOURCE];
    if (unread) unread.wantRead = (offset) => this.#reader?.want?.(offset);
    if (this.#reading !== null) {
      editor.setEditable(false, false);
      this.#showRead();
    }
    if (this.pendingMarkdown !== null) {
      const text = this.pendingMarkdown;
      this.pendingMarkdown = null;
      this.setMarkdown(text);
    }
  }

  setPendingFlush(flush: (() => void) | null): void {
    this.pendingFlush = flush;
  }

  flushPendingChanges(): void {
    this.pendingFlush?.();
  }

  /** A load is waiting for the editor or for its reading. */
  hasPendingLoad(): boolean {
    return this.pendingMarkdown !== null || this.#reading !== null;
  }

  /**
   * Loads Markdown: no update event, fresh undo history, diagnostics of this
   * load. Through a reader the editor is read-only until the first part of
   * the reading is shown, and the Markdown asked of the controller meanwhile
   * is the text being loaded; the rest of a large file is put in as it is
   * read, which changes neither the Markdown nor the undo history.
   */
  setMarkdown(text: string, place: DocumentPlace = 'kept'): void {
    // A place asked for by an earlier load still waiting is kept: the same
    // document read again does not undo another document's start at its top.
    if (place === 'top') this.#startAtTop = true;
    if (this.#reader) return this.#readThenShow(this.#reader, text);
    const editor = this.editor;
    if (!editor) {
      this.pendingMarkdown = text;
      return;
    }
    const { doc, diagnostics } = loadDocument(editor.schema, text);
    this.diagnostics = diagnostics;
    editor.commands.setContent(deferFarBlocks(doc), { emitUpdate: false });
    resetUndoHistory(editor);
    this.#placeLoaded(editor);
    this.version += 1;
    this.#restoreWantedView();
  }

  #placeLoaded(editor: Editor): void {
    if (!this.#startAtTop) return;
    this.#startAtTop = false;
    showDocumentTop(editor.view);
  }

  #readThenShow(reader: DocumentReader, text: string): void {
    const ticket = ++this.#readTicket;
    this.#reading = text;
    this.#read = null;
    this.#laterParts = [];
    this.#origins = new WeakMap();
    this.editor?.setEditable(false, false);
    const later = (apply: () => void) => {
      if (ticket !== this.#readTicket) return;
      if (this.#reading !== null) this.#laterParts.push(apply);
      else apply();
    };
    const listener = {
      step: (step: ReadStep) => later(() => this.#applyReading((state) => applyReadStep(state, step, text, this.#origins))),
      revisions: (revisions: ReadRevision[]) =>
        later(() => this.#applyReading((state) => applyReadRevisions(state, revisions, text, this.#origins))),
      keptRead: (read: KeptPieceRead) =>
        later(() => {
          const applied = this.#applyReading((state) => applyReadRevisions(state, read.revisions, text, this.#origins));
          if (applied) this.diagnostics = diagnosticsAfterKeptRead(this.diagnostics, read);
        }),
    };
    void reader.read(text, listener).then((result) => {
      if (ticket !== this.#readTicket) return;
      this.#read = { text, result };
      this.#showRead();
    });
  }

  #showRead(): void {
    const editor = this.editor;
    const read = this.#read;
    if (!editor || !read) return;
    this.#reading = null;
    this.#read = null;
    const { doc, diagnostics } = documentFromRead(editor.schema, read.text, read.result, this.#origins);
    this.diagnostics = diagnostics;
    editor.commands.setContent(deferFarBlocks(doc), { emitUpdate: false });
    resetUndoHistory(editor);
    this.#placeLoaded(editor);
    editor.setEditable(true, false);
    this.version += 1;
    const parts = this.#laterParts;
    this.#laterParts = [];
    for (const apply of parts) apply();
    this.#restoreWantedView();
  }

  /** Where the reader is in the document; null without an editor or while a load waits. */
  viewPosition(): ViewPosition | null {
    const editor = this.editor;
    if (!editor || editor.isDestroyed || this.hasPendingLoad()) return null;
    return viewPosition(editor.view);
  }

  /**
   * Scrolls back to `position` and puts the cursor there: at once, or, while
   * a load waits for the editor or its reading, once that load is shown.
   */
  restoreView(position: ViewPosition): void {
    this.#wantedView = position;
    this.#restoreWantedView();
  }

  #restoreWantedView(): void {
    const editor = this.editor;
    const position = this.#wantedView;
    if (!editor || !position || this.hasPendingLoad()) return;
    this.#wantedView = null;
    // Measured in the next frame, once the frame has laid a new editor out.
    const restore = () =>
      requestAnimationFrame(() => {
        if (!editor.isDestroyed && this.editor === editor) restoreViewPosition(editor.view, position);
      });
    // A new editor's first focus puts the cursor at the start and scrolls
    // there: the position goes back after it.
    if (editor.isInitialized) restore();
    else editor.once('create', restore);
  }

  /** Dispatches a part of the reading that arrived after the first, when it still applies; answers whether it did. */
  #applyReading(transaction: (state: EditorState) => Transaction | null): boolean {
    const editor = this.editor;
    if (!editor || editor.isDestroyed) return false;
    const tr = transaction(editor.state);
    if (tr) keepingViewAnchored(editor, () => editor.view.dispatch(tr));
    return tr !== null;
  }

  resetUndoHistory(editor: Editor): void {
    resetUndoHistory(editor);
  }

  getMarkdown(): string {
    if (this.#reading !== null) return this.#reading;
    const editor = this.editor;
    return editor ? documentMarkdown(editor.state.doc) : '';
  }

  /** The top-level blocks with their Markdown, to compare with another text; null while the file is still being read. */
  writtenBlocks(): WrittenBlocks | null {
    const editor = this.editor;
    if (!editor || this.#reading !== null) return null;
    return writtenBlocks(editor.state.doc);
  }

  /** Marks the blocks that `changes` (found for `blocks`, as `writtenBlocks` gave them) name; no changes clears every mark. */
  showChangeMarks(blocks: WrittenBlocks, changes: readonly BlockChange[]): void {
    const editor = this.editor;
    if (!editor || editor.isDestroyed) return;
    editor.view.dispatch(setChangeMarks(editor.state.tr, blocks.nodes, changes));
  }

  /**
   * Brings `disk`, the file as another program left it, into the document
   * as one undoable edit, given `base`, the file as it was when the document
   * last matched it. With `exact` (the document holds no edits of its own)
   * the result must write `disk` byte for byte, or nothing is applied.
   */
  async mergeOutside(base: string, disk: string, choice: MergeChoice, exact: boolean): Promise<OutsideMerge> {
    const written = this.writtenBlocks();
    if (!written) return { kind: 'unavailable' };
    // Without edits of its own, the document's blocks are the base: nothing to read again.
    const answer = await this.#planner.plan(exact ? null : base, disk, written.texts);
    if (!answer) return { kind: 'stale' };
    const { plan } = answer;
    const editor = this.editor;
    if (!plan || !editor || editor.isDestroyed || this.#reading !== null) return { kind: 'unavailable' };
    if (choice === 'ask' && plan.conflicts.length > 0) return { kind: 'conflict', conflicts: plan.conflicts };
    let tr: ReturnType<typeof mergeTransaction>;
    try {
      tr = mergeTransaction(editor.state, written.nodes, plan, choice);
    } catch (error) {
      console.warn('[quirevale] an outside change could not be merged block by block', error);
      return { kind: 'unavailable' };
    }
    if (tr === 'stale') return { kind: 'stale' };
    if (exact && documentMarkdown(tr.doc) !== disk) {
      console.warn('[quirevale] merging an outside change block by block would not give the file as written');
      return { kind: 'unavailable' };
    }
    keepingViewAnchored(editor, () => editor.view.dispatch(tr));
    return { kind: 'merged', markdown: this.getMarkdown() };
  }

  getHTML(): string {
    return this.editor?.getHTML() ?? '';
  }

  /** The document as JSON, every block drawn or not in its place. */
  getJSON(): JSONContent {
    const editor = this.editor;
    if (!editor) return { type: 'doc', content: [] };
    const content: JSONContent[] = [];
    forEachBlock(editor.state.doc, (block) => content.push(blockJSON(block) as JSONContent));
    return { type: 'doc', content };
  }

  /** Draws every block not yet drawn (before a search, a print, an export). */
  drawEverything(): void {
    const editor = this.editor;
    const tr = editor && drawAllDeferred(editor.state);
    if (editor && tr) editor.view.dispatch(tr);
  }

  /** The document's headings, kept up to date with every transaction. */
  headings(): HeadingList {
    void this.version;
    const editor = this.editor;
    return editor ? outlineHeadings(editor.state) : NO_HEADINGS;
  }

  /** The index in `headings()` of the heading whose section holds the cursor, or -1 before the first. */
  currentHeading(): number {
    void this.version;
    const editor = this.editor;
    return editor ? headingIndexAt(outlineHeadings(editor.state), editor.state.selection.head) : -1;
  }

  /** Puts the cursor at the start of heading `index` of `headings()` and scrolls it to the top of the editor. */
  goToHeading(index: number): void {
    const editor = this.editor;
    if (editor && !editor.isDestroyed) goToHeading(editor.view, index);
  }

  isActive(name: string, attrs?: Record<string, unknown>): boolean {
    void this.version;
    return this.editor?.isActive(name, attrs) ?? false;
  }

  canUndo(): boolean {
    void this.version;
    return this.editor?.can().undo() ?? false;
  }

  canRedo(): boolean {
    void this.version;
    return this.editor?.can().redo() ?? false;
  }

  canApply(predicate: (editor: Editor) => boolean): boolean {
    void this.version;
    return this.editor ? predicate(this.editor) : false;
  }

  /** A command chain that starts by focusing the editor. */
  commandChain(): ChainedCommands {
    if (!this.editor) throw new Error(EDITOR_NOT_READY);
    return this.editor.chain().focus();
  }

  focus(): void {
    this.editor?.commands.focus();
  }
}
