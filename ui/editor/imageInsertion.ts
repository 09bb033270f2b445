import type { Extensions } from '@tiptap/core';

/**
 * Paste, drop and file-drop of pictures (copied into the asset folder).
 * Empty until the picture work lands; `editorExtensions` already places it.
 */
export function imageInsertionExtensions(): Extensions {
  return [];
}
