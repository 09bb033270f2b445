// Draws a Svelte component as a node view (the editor framework has no such
// adapter). The component receives the node and whether it is selected as
// live properties; the adapter owns the element and the component's life.
import { mount, unmount, type Component } from 'svelte';
import type { Editor, NodeViewRenderer } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';

export interface NodeViewProps {
  readonly node: PMNode;
  readonly selected: boolean;
  readonly editor: Editor;
  /** The node's position, or undefined once it left the document. */
  getPos(): number | undefined;
  /** Replaces some of the node's attributes in one transaction. */
  updateAttributes(attributes: Record<string, unknown>): void;
}

export interface SvelteNodeViewOptions {
  /** Extra classes of the view's element. */
  className?: string;
}

const FIELDS = 'input, textarea, select, [contenteditable="true"]';

export function svelteNodeView(component: Component<NodeViewProps>, options: SvelteNodeViewOptions = {}): NodeViewRenderer {
  return ({ node, editor, getPos }) => {
    const dom = document.createElement(node.isInline ? 'span' : 'div');
    if (options.className) dom.className = options.className;
    const live = $state({ node, selected: false });
    const props: NodeViewProps = {
      get node() {
        return live.node;
      },
      get selected() {
        return live.selected;
      },
      editor,
      getPos: () => (typeof getPos === 'function' ? getPos() : undefined),
      updateAttributes: (attributes) => {
        const pos = props.getPos();
        if (pos === undefined) return;
        editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, undefined, { ...live.node.attrs, ...attributes }));
      },
    };
    const instance = mount(component, { target: dom, props });
    return {
      dom,
      update: (next) => {
        if (next.type !== live.node.type) return false;
        live.node = next;
        return true;
      },
      selectNode: () => {
        live.selected = true;
        dom.classList.add('ProseMirror-selectednode');
      },
      deselectNode: () => {
        live.selected = false;
        dom.classList.remove('ProseMirror-selectednode');
      },
      // Typing in the component's own fields is not the editor's business.
      stopEvent: (event) => event.target instanceof Element && event.target.closest(FIELDS) !== null,
      // The component redraws itself; the editor must not re-read its DOM.
      ignoreMutation: () => true,
      destroy: () => void unmount(instance),
    };
  };
}
