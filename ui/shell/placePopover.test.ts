import { describe, expect, it } from 'vitest';
import { placePopover } from './placePopover';

const viewport = { width: 1000, height: 800 };
const rect = (left: number, top: number, right: number, bottom: number) => ({ left, top, right, bottom });

describe('placePopover', () => {
  it.each([
    ['centred above by default', rect(400, 400, 600, 420), 100, 40, {}, { left: 450, top: 352, side: 'top' }],
    ['below when the top has no room and the bottom more', rect(400, 20, 600, 40), 100, 40, {}, { left: 450, top: 48, side: 'bottom' }],
    ['above when preferring below without room there', rect(400, 760, 600, 780), 100, 40, { prefer: 'bottom' }, { left: 450, top: 712, side: 'top' }],
    ['at the left margin when wider than the window', rect(400, 400, 600, 420), 1200, 40, {}, { left: 8, top: 352, side: 'top' }],
    ['start-aligned at a point, as the context menu', rect(990, 300, 990, 300), 200, 100, { prefer: 'bottom', align: 'start', gap: 2, margin: 6 }, { left: 794, top: 302, side: 'bottom' }],
    ['end-aligned', rect(400, 400, 600, 420), 100, 40, { align: 'end' }, { left: 500, top: 352, side: 'top' }],
    ['at the top margin when higher than the window', rect(400, 400, 600, 420), 100, 900, {}, { left: 450, top: 8, side: 'top' }],
  ] as const)('%s', (_name, anchor, width, height, options, expected) => {
    expect(placePopover(anchor, width, height, { ...options, viewport })).toEqual(expected);
  });
});
