// What the picture block's frame is handed from its node.
import type { Node as PMNode } from '@tiptap/pm/model';

export interface ImageAttrs {
  src: string;
  alt: string;
  title: string | null;
  width: string | null;
}

export function imageAttrsOf(node: PMNode): ImageAttrs {
  const { src, alt, title, width } = node.attrs;
  return {
    src: typeof src === 'string' ? src : '',
    alt: typeof alt === 'string' ? alt : '',
    title: typeof title === 'string' ? title : null,
    width: typeof width === 'string' || typeof width === 'number' ? String(width) : null,
  };
}

/** The frame's CSS width for a stored width: a bare number is pixels, other text a CSS width as written. */
export function frameWidth(width: string | null): string | null {
  if (width === null || width.trim() === '') return null;
  return /^\d+(?:\.\d+)?$/.test(width.trim()) ? `${width.trim()}px` : width;
}

/** The width the handle stores for a dragged width: a whole percentage of the container, 5 to 100. */
export function draggedPercent(dragged: number, container: number): string | null {
  if (!(container > 0)) return null;
  const percent = Math.min(100, Math.max(5, Math.round((dragged / container) * 100)));
  return `${percent}%`;
}

/** The smallest width the handle drags a picture to, in pixels. */
export const MIN_DRAG_WIDTH = 24;
