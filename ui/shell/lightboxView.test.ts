import { describe, expect, it } from 'vitest';
import {
  ACTUAL_SIZE,
  clampZoom,
  clickCloses,
  doubleClickView,
  fitZoom,
  knownSize,
  lightboxKeyCommand,
  loadErrorText,
  offsetFromCentre,
  pictureFileName,
  pictureInfo,
  pictureTransform,
  wheelZoomFactor,
  zoomedIn,
  zoomedOut,
  zoomPercent,
  zoomTo,
  type ZoomView,
} from './lightboxView';

const STAGE = { width: 1000, height: 800 };

describe('zoom steps', () => {
  it('climbs by a quarter per press from 100 % and stops at 1000 % on the eleventh', () => {
    const shown: string[] = [];
    let view: ZoomView = ACTUAL_SIZE;
    for (let press = 1; press <= 13; press++) {
      view = zoomedIn(view);
      shown.push(zoomPercent(view.zoom));
    }
    expect(shown).toEqual([
      '125%', '156%', '195%', '244%', '305%', '381%', '477%', '596%', '745%', '931%', '1000%', '1000%', '1000%',
    ]);
  });

  it('stops at 10 % going down and keeps the pan, growing about the picture centre', () => {
    let view: ZoomView = { zoom: 1, panX: 30, panY: -12 };
    for (let press = 0; press < 20; press++) view = zoomedOut(view);
    expect(view).toEqual({ zoom: 0.1, panX: 30, panY: -12 });
  });

  it.each([
    [0.01, 0.1],
    [0.1, 0.1],
    [3, 3],
    [10, 10],
    [Infinity, 10],
    [-5, 0.1],
    [NaN, 1],
  ])('clamps %s to %s', (zoom, expected) => {
    expect(clampZoom(zoom)).toBe(expected);
  });
});

describe('fit', () => {
  it.each([
    ['a wide picture enlarged to the smaller ratio', { width: 200, height: 100 }, 5],
    ['a tiny picture enlarged up to the limit', { width: 20, height: 10 }, 10],
    ['a tall picture bounded by the height', { width: 400, height: 1600 }, 0.5],
    ['a huge picture shrunk down to the limit', { width: 100000, height: 100000 }, 0.1],
  ])('%s', (_case, natural, zoom) => {
    expect(fitZoom(STAGE, natural)).toBe(zoom);
  });

  it('stays at the actual size while the stage or the picture size is unknown', () => {
    expect(fitZoom(null, { width: 200, height: 100 })).toBe(1);
    expect(fitZoom(STAGE, null)).toBe(1);
    expect(fitZoom(knownSize(0, 800), knownSize(200, 100))).toBe(1);
    expect(fitZoom(STAGE, knownSize(200, 0))).toBe(1);
  });
});

describe('zooming about a point', () => {
  it.each([
    ['the centre of an unpanned picture', { zoom: 1, panX: 0, panY: 0 }, 2, { x: 0, y: 0 }, { zoom: 2, panX: 0, panY: 0 }],
    ['a point right of and below the centre', { zoom: 1, panX: 0, panY: 0 }, 2, { x: 100, y: 50 }, { zoom: 2, panX: -100, panY: -50 }],
    ['a panned picture shrinking', { zoom: 2, panX: 40, panY: -20 }, 1, { x: 100, y: 0 }, { zoom: 1, panX: 70, panY: -10 }],
    ['a zoom past the limit, clamped first', { zoom: 8, panX: 0, panY: 0 }, 16, { x: 80, y: 0 }, { zoom: 10, panX: -20, panY: 0 }],
  ])('%s', (_case, view, zoom, offset, expected) => {
    expect(zoomTo(view, zoom, offset)).toEqual(expected);
  });

  it('keeps the point under the pointer on the same picture pixel', () => {
    const view = { zoom: 1.3, panX: 17, panY: -41 };
    const offset = { x: 210, y: -95 };
    const next = zoomTo(view, view.zoom * wheelZoomFactor(-120), offset);
    // The picture pixel under the pointer, before and after.
    const pixel = (v: ZoomView) => ({ x: (offset.x - v.panX) / v.zoom, y: (offset.y - v.panY) / v.zoom });
    expect(pixel(next).x).toBeCloseTo(pixel(view).x, 9);
    expect(pixel(next).y).toBeCloseTo(pixel(view).y, 9);
  });

  it('measures the point from the stage centre', () => {
    expect(offsetFromCentre({ x: 700, y: 300 }, { left: 100, top: 50, width: 1000, height: 800 })).toEqual({ x: 100, y: -150 });
  });

  it('grows on a wheel turned up and shrinks on one turned down', () => {
    expect(wheelZoomFactor(-100)).toBeCloseTo(Math.exp(0.15), 12);
    expect(wheelZoomFactor(100)).toBeCloseTo(Math.exp(-0.15), 12);
    expect(wheelZoomFactor(0)).toBe(1);
  });
});

describe('clicks and double clicks', () => {
  it.each([
    [0, false, true],
    [4, false, true],
    [5, false, false],
    [0, true, false],
    [12, true, false],
  ])('after moving %s px, on the picture %s: closes %s', (movement, onPicture, closes) => {
    expect(clickCloses(movement, onPicture)).toBe(closes);
  });

  const fitted = { zoom: 5, panX: 0, panY: 0 };
  it.each([
    [1, ACTUAL_SIZE],
    [1.001, ACTUAL_SIZE],
    [0.5, ACTUAL_SIZE],
    [1.5, fitted],
  ])('a double click at zoom %s', (zoom, expected) => {
    expect(doubleClickView({ zoom, panX: 9, panY: 9 }, fitted)).toEqual(expected);
  });
});

describe('keys', () => {
  it.each([
    ['Escape', 'close'],
    ['+', 'zoom-in'],
    ['=', 'zoom-in'],
    ['-', 'zoom-out'],
    ['_', 'zoom-out'],
    ['0', 'fit'],
    ['1', 'actual'],
    ['2', null],
    ['a', null],
    ['Enter', null],
  ])('%s → %s', (key, command) => {
    expect(lightboxKeyCommand({ key, ctrlKey: false, altKey: false, metaKey: false })).toBe(command);
  });

  it('leaves keys with Ctrl, Alt or Meta to the page', () => {
    for (const modifier of ['ctrlKey', 'altKey', 'metaKey'] as const) {
      const event = { key: '=', ctrlKey: false, altKey: false, metaKey: false, [modifier]: true };
      expect(lightboxKeyCommand(event)).toBeNull();
    }
  });
});

describe('information line', () => {
  it.each([
    ['assets/pic.png', knownSize(640, 480), 'Logo', 'pic.png · 640 × 480 · Logo'],
    ['assets/pic.png', null, 'Logo', 'pic.png · Logo'],
    ['C:\\shots\\a b.jpg', knownSize(3, 2), '', 'a b.jpg · 3 × 2'],
    ['pic.png', null, '', 'pic.png'],
    ['https://example.com/img/', knownSize(10, 10), 'x', '10 × 10 · x'],
  ])('%s, %o, %s → %s', (src, natural, alt, line) => {
    expect(pictureInfo(src, natural, alt)).toBe(line);
  });

  it.each([
    ['a/b\\c.png', 'c.png'],
    ['a\\b/c.png', 'c.png'],
    ['plain.gif', 'plain.gif'],
  ])('the file name of %s is %s', (src, name) => {
    expect(pictureFileName(src)).toBe(name);
  });

  it('names the stored source when loading fails', () => {
    expect(loadErrorText('assets/gone.png')).toBe('图片加载失败：assets/gone.png');
  });
});

it('places the picture centred, panned, then scaled', () => {
  expect(pictureTransform({ zoom: 1.5, panX: 12, panY: -3 })).toBe('translate(-50%, -50%) translate(12px, -3px) scale(1.5)');
});
