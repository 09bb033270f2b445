// The view of a diagram block in the editor: a card drawn by the pipeline,
// whose source is edited in the card and never as the editor's text.
import { mount, unmount } from 'svelte';
import type { NodeViewRenderer, NodeViewRendererProps } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { setViewNodeAttribute } from '../../editor/nodeAttribute';
import type { DiagramPipeline } from '../../render/diagramTypes';
import type { MermaidAttrs, MermaidSettingsView } from './cardTypes';
import MermaidCard from './MermaidCard.svelte';

export interface MermaidViewOptions {
  /** Draws the diagrams. */
  diagrams: DiagramPipeline;
  /** The settings record, read at every use. */
  settings: MermaidSettingsView;
}

export class MermaidNodeView implements NodeView {
  readonly dom: HTMLElement;
  node: PMNode;
  readonly props: NodeViewRendererProps;
  private instance: { syncAttrs(next: MermaidAttrs): void } | null;
  private syncAttrs: ((next: MermaidAttrs) => void) | null;
  private destroyed = false;

  constructor(props: NodeViewRendererProps, options: MermaidViewOptions) {
    this.props = props;
    this.node = props.node;
    const dom = document.createElement('div');
    dom.className = 'qv-mermaid-node';
    dom.contentEditable = 'false';
    this.dom = dom;
    const card = mount(MermaidCard, {
      target: dom,
      props: {
        ...attrsOf(props.node),
        onCommit: (code: string) => this.commitCode(code),
        diagrams: options.diagrams,
        settings: options.settings,
      },
    });
    this.instance = card;
    this.syncAttrs = card.syncAttrs;
  }

  /**
   * Stores `code` as the block's source: one undoable change of that one
   * attribute at the node's current position. Does nothing once the node
   * has left the document or its position holds another node.
   */
  commitCode(code: string): void {
    if (this.destroyed) return;
    setViewNodeAttribute(this.props, this.node.type, 'code', code);
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.syncAttrs?.(attrsOf(node));
    return true;
  }

  /** The card's own fields and buttons handle their events; the editor stays out. */
  stopEvent(event: Event): boolean {
    const target = event.target;
    return target instanceof Element && target.closest('textarea, input, button') !== null;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    // The text area may lose its focus while it is taken away; its blur must not write.
    this.destroyed = true;
    this.syncAttrs = null;
    if (this.instance) void unmount(this.instance);
    this.instance = null;
  }
}

function attrsOf(node: PMNode): MermaidAttrs {
  const { code, theme } = node.attrs;
  return { code: typeof code === 'string' ? code : '', theme: typeof theme === 'string' ? theme : null };
}

/** The node view of `mermaid` blocks, drawing with `options.diagrams`. */
export function mermaidView(options: MermaidViewOptions): NodeViewRenderer {
  return (props) => new MermaidNodeView(props, options);
}

/**
 * The node views of diagram blocks for an editor drawing with `render`: the
 * card when the renderers include a diagram pipeline, else none (the blocks
 * then show their HTML form, the source as text).
 */
export function mermaidNodeViews(render: object, settings: MermaidSettingsView): Record<string, NodeViewRenderer> {
  const diagrams = 'diagrams' in render ? (render.diagrams as DiagramPipeline | undefined) : undefined;
  return diagrams ? { mermaid: mermaidView({ diagrams, settings }) } : {};
}
