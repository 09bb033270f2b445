// Where a floating toolbar or menu goes beside its anchor: above by default,
// turning below when there is no room above and more below, kept inside the
// window's margins.

export interface AnchorRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type PopoverSide = 'top' | 'bottom';

export interface PopoverOptions {
  gap?: number;
  margin?: number;
  align?: 'start' | 'center' | 'end';
  prefer?: PopoverSide;
  /** The window's size; the current window's when absent. */
  viewport?: { width: number; height: number };
}

export interface PopoverPlace {
  left: number;
  top: number;
  side: PopoverSide;
}

/** `value` kept within low…high; a range upside down gives its low end. */
function clamp(value: number, low: number, high: number): number {
  return high < low ? low : Math.min(Math.max(value, low), high);
}

function windowSize(): { width: number; height: number } {
  return { width: window.innerWidth, height: window.innerHeight };
}

export function placePopover(anchor: AnchorRect, width: number, height: number, options: PopoverOptions = {}): PopoverPlace {
  const { gap = 8, margin = 8, align = 'center', prefer = 'top' } = options;
  const viewport = options.viewport ?? windowSize();
  const unclampedLeft =
    align === 'start' ? anchor.left : align === 'end' ? anchor.right - width : (anchor.left + anchor.right) / 2 - width / 2;
  const left = clamp(unclampedLeft, margin, viewport.width - width - margin);
  const roomAbove = anchor.top - gap - margin;
  const roomBelow = viewport.height - anchor.bottom - gap - margin;
  let side = prefer;
  if (prefer === 'top' && height > roomAbove && roomBelow > roomAbove) side = 'bottom';
  if (prefer === 'bottom' && height > roomBelow && roomAbove > roomBelow) side = 'top';
  const unclampedTop = side === 'top' ? anchor.top - gap - height : anchor.bottom + gap;
  const top = clamp(unclampedTop, margin, viewport.height - height - margin);
  return { left, top, side };
}
