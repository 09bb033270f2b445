import { Image } from '@tiptap/extension-image';
import { mergeAttributes } from '@tiptap/core';

const PLAIN_NUMBER = /^\d+(?:\.\d+)?$/;

/** The CSS width declaration for the `width` attribute: a plain number means pixels. */
export function widthDeclaration(width: unknown): string {
  if (typeof width === 'number' && Number.isFinite(width)) return `width: ${width}px`;
  if (typeof width !== 'string' || width.trim() === '') return '';
  return PLAIN_NUMBER.test(width.trim()) ? `width: ${width.trim()}px` : `width: ${width}`;
}

export function alignDeclarations(align: unknown): string[] {
  if (align === 'center') return ['display: block', 'margin-left: auto', 'margin-right: auto'];
  if (align === 'right') return ['display: block', 'margin-left: auto'];
  return [];
}

function widthFromElement(element: HTMLElement): string | null {
  return element.getAttribute('width') || element.style.width || null;
}

/** The picture block with its display width and alignment (editor and HTML only). */
export const ImageWithLayout = Image.extend({
  addAttributes() {
    return {
      src: { default: null, rendered: false },
      alt: { default: null, rendered: false },
      title: { default: null, rendered: false },
      height: { default: null, rendered: false },
      width: { default: null, rendered: false, parseHTML: widthFromElement },
      align: {
        default: 'center',
        rendered: false,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-align'),
      },
    };
  },

  renderHTML({ node, HTMLAttributes }) {
    const merged = mergeAttributes(this.options.HTMLAttributes, HTMLAttributes);
    const { src, alt, title, height, width, align } = node.attrs;
    const style = [merged.style, widthDeclaration(width), ...alignDeclarations(align)]
      .filter((part) => typeof part === 'string' && part.trim() !== '')
      .join('; ');
    const attributes: Record<string, unknown> = { ...merged, src, alt, title, style: style || null };
    if (height != null && height !== '') attributes.height = height;
    // Kept so that a picture copied inside the editor keeps its alignment.
    if (align) attributes['data-align'] = align;
    return ['img', attributes];
  },
}).configure({ inline: false, allowBase64: true, resize: false });
