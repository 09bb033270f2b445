// How wide the sidebar column may be dragged, in CSS pixels. Narrower than
// the minimum the tree's names become unreadable; wider than the maximum
// it crowds out the document.
export const SIDEBAR_WIDTH = Object.freeze({ initial: 248, min: 180, max: 560, step: 16 });

/** A width the column can take: rounded and kept within the range. */
export function clampSidebarWidth(width: number): number {
  if (!Number.isFinite(width)) return SIDEBAR_WIDTH.initial;
  return Math.min(SIDEBAR_WIDTH.max, Math.max(SIDEBAR_WIDTH.min, Math.round(width)));
}
