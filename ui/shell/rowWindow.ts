// The sidebar's long lists (the file tree, the outline) draw only the rows in
// view and a few around them: every row has one fixed height, so which rows
// those are, and where a row lies, is arithmetic.

export const SIDE_ROW_HEIGHT = 27;
const OVERSCAN = 12;

/** The rows to draw, [first, last), for a list of `count` rows scrolled to `scrollTop` in a viewport `height` tall. */
export function rowWindow(scrollTop: number, height: number, count: number): { first: number; last: number } {
  return {
    first: Math.max(0, Math.floor(scrollTop / SIDE_ROW_HEIGHT) - OVERSCAN),
    last: Math.min(count, Math.ceil((scrollTop + height) / SIDE_ROW_HEIGHT) + OVERSCAN),
  };
}

/** Scrolls `viewport` just far enough that row `index` is in sight; nothing for no row. */
export function revealRow(viewport: HTMLElement | undefined, index: number): void {
  if (index < 0 || !viewport) return;
  const top = index * SIDE_ROW_HEIGHT;
  if (top < viewport.scrollTop) viewport.scrollTop = top;
  else if (top + SIDE_ROW_HEIGHT > viewport.scrollTop + viewport.clientHeight)
    viewport.scrollTop = top + SIDE_ROW_HEIGHT - viewport.clientHeight;
}

/** How many rows Page Up and Page Down move: a viewport's worth, less one, at least one. */
export function rowsPerPage(viewport: HTMLElement | undefined): number {
  return Math.max(1, Math.floor((viewport?.clientHeight ?? 0) / SIDE_ROW_HEIGHT) - 1);
}
