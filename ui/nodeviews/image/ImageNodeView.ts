// The view of a picture block: the picture at its stored width, a handle to
// change that width, a double click to edit the alternative text and a
// click to see the picture full-window.
import { mount, unmount } from 'svelte';
import type { NodeViewRenderer, NodeViewRendererProps } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { setViewNodeAttribute } from '../../editor/nodeAttribute';
import ImageFrame from './ImageFrame.svelte';
import { imageAttrsOf, type ImageAttrs } from './imageAttrs';

export interface ImageViewOptions {
  /** The address the web view loads for a stored `src`. */
  imageUrl(src: string): string;
  /** Shows the picture full-window. */
  openImage(src: string, alt: string): void;
}

export class ImageNodeView implements NodeView {
  readonly dom: HTMLElement;
  node: PMNode;
  private readonly props: NodeViewRendererProps;
  private frame: { syncAttrs(next: ImageAttrs): void } | null;
  private destroyed = false;

  constructor(props: NodeViewRendererProps, options: ImageViewOptions) {
    this.props = props;
    this.node = props.node;
    const dom = document.createElement('div');
    dom.className = 'qv-image-block';
    dom.dataset.testid = 'image-block';
    dom.contentEditable = 'false';
    this.dom = dom;
    this.refreshAlign();
    this.frame = mount(ImageFrame, {
      target: dom,
      props: {
        attrs: imageAttrsOf(props.node),
        imageUrl: (src: string) => options.imageUrl(src),
        onOpen: (src: string, alt: string) => options.openImage(src, alt),
        onStore: (name: 'alt' | 'width', value: string | null) => this.store(name, value),
      },
    });
  }

  private refreshAlign(): void {
    const align = this.node.attrs.align;
    this.dom.dataset.align = typeof align === 'string' && align !== '' ? align : 'center';
  }

  /** One undoable change of one attribute, while the block is still in the document. */
  private store(name: 'alt' | 'width', value: string | null): void {
    if (!this.destroyed) setViewNodeAttribute(this.props, this.node.type, name, value);
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.refreshAlign();
    this.frame?.syncAttrs(imageAttrsOf(node));
    return true;
  }

  /** The handle, the text field and the buttons handle their own events. */
  stopEvent(event: Event): boolean {
    const target = event.target;
    return target instanceof Element && target.closest('.qv-image-block__handle, input, button') !== null;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.destroyed = true;
    if (this.frame) void unmount(this.frame);
    this.frame = null;
  }
}

export function imageBlockView(options: ImageViewOptions): NodeViewRenderer {
  return (props) => new ImageNodeView(props, options);
}
