// The view of a formula in the editor: its typeset form, or a small source
// field while the user edits it. One class serves inline and display formulas.
import type { NodeViewRenderer, NodeViewRendererProps } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { registerFormulaView, type FormulaView } from '../../editor/formulaViews';
import { setViewNodeAttribute } from '../../editor/nodeAttribute';
import { loadLatex, renderLatex } from '../../render';

/** How far (horizontal plus vertical, in px) a press may travel and still count as a click. */
export const CLICK_SLOP_PX = 4;

export const MATH_ERROR_PREFIX = '公式错误：';

const BLOCK_FIELD_FONT = '"JetBrains Mono", "Consolas", monospace';

type SourceField = HTMLInputElement | HTMLTextAreaElement;

export class MathNodeView implements NodeView, FormulaView {
  readonly dom: HTMLElement;
  node: PMNode;
  readonly props: NodeViewRendererProps;
  readonly displayMode: boolean;
  latex: string;
  editing = false;
  field: SourceField | null = null;
  pointerOrigin: { x: number; y: number } | null = null;
  // The source the element shows typeset (or as its error face); null while
  // the field or the waiting source is shown.
  private faceOf: string | null = null;
  private waitingForLatex = false;
  private destroyed = false;

  constructor(props: NodeViewRendererProps, displayMode: boolean) {
    this.props = props;
    this.node = props.node;
    this.displayMode = displayMode;
    this.latex = latexOf(props.node);

    const dom: HTMLElement = document.createElement(displayMode ? 'div' : 'span');
    dom.className = displayMode ? 'qv-math-block' : 'qv-math-inline';
    dom.setAttribute('data-type', displayMode ? 'mathBlock' : 'mathInline');
    dom.setAttribute('data-testid', displayMode ? 'math-block' : 'math-inline');
    dom.contentEditable = 'false';
    dom.addEventListener('pointerdown', (event) => {
      this.pointerOrigin = { x: event.screenX, y: event.screenY };
    });
    dom.addEventListener('click', (event) => {
      const origin = this.pointerOrigin;
      if (origin && Math.abs(event.screenX - origin.x) + Math.abs(event.screenY - origin.y) > CLICK_SLOP_PX) return;
      this.startEdit();
    });
    this.dom = dom;
    registerFormulaView(dom, this);
    this.render();
  }

  /** Shows the typeset source, or the error face when KaTeX refuses it. */
  render(): void {
    // As in the node's HTML form, the element names its source.
    this.dom.setAttribute('data-latex', this.latex);
    const rendering = renderLatex(this.latex, this.displayMode);
    if (rendering === null) {
      // KaTeX is still loading: the source stands in until it can be typeset.
      this.dom.textContent = this.latex;
      this.faceOf = null;
      this.typesetWhenLoaded();
      return;
    }
    if (rendering.error === null) {
      this.dom.innerHTML = rendering.html;
    } else {
      const error = document.createElement('span');
      error.className = 'qv-math-error';
      error.textContent = MATH_ERROR_PREFIX + rendering.error;
      const source = document.createElement('span');
      source.className = 'qv-math-source';
      source.textContent = this.latex;
      this.dom.replaceChildren(error, ' ', source);
    }
    this.faceOf = this.latex;
  }

  /** Opens the source field in place of the typeset form; nothing happens while it is open. */
  startEdit(): void {
    if (this.editing) return;
    this.editing = true;
    const field: SourceField = this.displayMode ? blockField() : inlineField();
    const events: HTMLElement = field;
    field.classList.add('qv-math-source');
    field.value = this.latex;
    field.spellcheck = false;
    events.addEventListener('keydown', (event) => this.fieldKey(event));
    events.addEventListener('blur', () => this.commit());
    this.field = field;
    this.faceOf = null;
    this.dom.replaceChildren(field);
    field.focus();
    field.select();
  }

  /**
   * Closes the field and stores its text as the formula's source: one
   * undoable change of the node's attributes, made only when the text differs.
   */
  commit(): void {
    if (!this.editing || !this.field) return;
    const next = this.field.value;
    this.editing = false;
    this.field = null;
    // A field taken away with its editor loses focus after the view is gone.
    if (this.destroyed) return;
    if (next === this.latex) return this.render();
    setViewNodeAttribute(this.props, this.node.type, 'latex', next);
    // The change hands the view its new node, which draws it; a change that
    // did not arrive (a vanished node) leaves the old source to be drawn.
    if (this.faceOf === null) this.render();
  }

  /** Closes the field and shows the source as it was. */
  cancel(): void {
    this.editing = false;
    this.field = null;
    this.render();
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.latex = latexOf(node);
    if (!this.editing && this.faceOf !== this.latex) this.render();
    return true;
  }

  stopEvent(event: Event): boolean {
    const target = event.target;
    return target instanceof Element && target.closest('input, textarea') !== null;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.destroyed = true;
  }

  private fieldKey(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      event.preventDefault();
      this.cancel();
      return;
    }
    if (event.key !== 'Enter' || event.isComposing) return;
    const commits = this.displayMode ? event.ctrlKey || event.metaKey : !event.shiftKey;
    if (!commits) return;
    event.preventDefault();
    this.commit();
  }

  private typesetWhenLoaded(): void {
    if (this.waitingForLatex) return;
    this.waitingForLatex = true;
    const settle = () => {
      this.waitingForLatex = false;
      if (!this.destroyed && !this.editing && this.faceOf === null) this.render();
    };
    // A failed load was reported where it started; the source stays shown.
    loadLatex().then(settle, () => void (this.waitingForLatex = false));
  }
}

function latexOf(node: PMNode): string {
  return typeof node.attrs.latex === 'string' ? node.attrs.latex : '';
}

function blockField(): HTMLTextAreaElement {
  const field = document.createElement('textarea');
  field.className = 'qv-textarea';
  field.setAttribute('data-testid', 'math-block-source');
  field.rows = 3;
  field.style.fontFamily = BLOCK_FIELD_FONT;
  return field;
}

function inlineField(): HTMLInputElement {
  const field = document.createElement('input');
  field.type = 'text';
  field.className = 'qv-input';
  field.setAttribute('data-testid', 'math-inline-source');
  field.style.width = '14em';
  field.style.minWidth = '6em';
  return field;
}

export const mathInlineView: NodeViewRenderer = (props) => new MathNodeView(props, false);
export const mathBlockView: NodeViewRenderer = (props) => new MathNodeView(props, true);
