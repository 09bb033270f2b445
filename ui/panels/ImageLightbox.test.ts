// @vitest-environment jsdom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it } from 'vitest';
import { Lightbox } from '../shell/Lightbox.svelte';
import ImageLightbox from './ImageLightbox.svelte';
import AppProbe from './testing/AppProbe.svelte';

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) void unmount(mounted);
  mounted = null;
  document.body.innerHTML = '';
});

/** The viewer drawn over a stage of 1000 × 800 pixels at (0, 0). */
function drawViewer() {
  const lightbox = new Lightbox();
  const target = document.createElement('div');
  document.body.appendChild(target);
  mounted = mount(AppProbe, {
    target,
    props: { services: { lightbox, session: { directory: '/docs' } as never }, component: ImageLightbox },
  });
  flushSync();
  const find = <T extends Element = HTMLElement>(id: string) => target.querySelector<T & Element>(`[data-testid="${id}"]`);
  const stage = () => {
    const element = find('lightbox-stage')!;
    element.getBoundingClientRect = () => ({ left: 0, top: 0, width: 1000, height: 800, right: 1000, bottom: 800, x: 0, y: 0 }) as DOMRect;
    return element;
  };
  const img = () => find<HTMLImageElement>('lightbox-img')!;
  const open = (src: string, alt?: string) => {
    lightbox.open(src, alt);
    flushSync();
    stage();
  };
  /** The picture arrives with its natural size. */
  const load = (width: number, height: number) => {
    Object.defineProperty(img(), 'naturalWidth', { value: width, configurable: true });
    Object.defineProperty(img(), 'naturalHeight', { value: height, configurable: true });
    img().dispatchEvent(new Event('load'));
    flushSync();
  };
  const zoom = () => find('lightbox-zoom')?.textContent;
  const meta = () => find('lightbox-meta')?.textContent;
  const key = (name: string) => {
    const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true });
    window.dispatchEvent(event);
    flushSync();
    return event.defaultPrevented;
  };
  const pointer = (type: string, element: Element, x: number, y: number) => {
    element.dispatchEvent(new MouseEvent(type, { button: 0, clientX: x, clientY: y, bubbles: true, cancelable: true }));
    flushSync();
  };
  const click = (element: Element, type = 'click') => pointer(type, element, 0, 0);
  return { lightbox, target, find, stage, img, open, load, zoom, meta, key, pointer, click };
}

it('draws nothing while closed, then the labelled dialog with its controls in order', () => {
  const viewer = drawViewer();
  expect(viewer.find('image-lightbox')).toBeNull();

  viewer.open('assets/pic.png', 'Logo');
  const overlay = viewer.find('image-lightbox')!;
  expect(overlay.getAttribute('role')).toBe('dialog');
  expect(overlay.getAttribute('aria-modal')).toBe('true');
  expect(overlay.getAttribute('aria-label')).toBe('图片预览');
  expect(document.activeElement).toBe(overlay);
  expect(viewer.img().classList.contains('qv-lightbox__img')).toBe(true);
  expect(viewer.img().getAttribute('src')).toBe('assets/pic.png');
  expect(viewer.img().getAttribute('alt')).toBe('Logo');
  expect(viewer.img().getAttribute('draggable')).toBe('false');
  expect(viewer.img().style.transform).toBe('translate(-50%, -50%) translate(0px, 0px) scale(1)');

  const close = viewer.find('lightbox-close')!;
  expect([close.title, close.getAttribute('aria-label')]).toEqual(['关闭（Esc）', '关闭']);
  expect(close.querySelector('.qv-icon')!.getAttribute('style')).toContain('width: 18px');
  const bar = overlay.querySelector('.qv-lightbox__bar')!;
  expect([bar.getAttribute('role'), bar.getAttribute('aria-label')]).toEqual(['toolbar', '图片缩放']);
  const controls = [...bar.children].map((child) => child.getAttribute('title') ?? child.textContent?.trim() ?? '');
  expect(controls).toEqual(['缩小（-）', '100%', '放大（+）', '', '适应窗口（0）', '原始大小（1）']);
  const labels = [...bar.querySelectorAll('button')].map((button) => button.getAttribute('aria-label'));
  expect(labels).toEqual(['缩小', '放大', '适应窗口', '原始大小']);
  expect(viewer.meta()).toBe('pic.png · Logo');
});

it('fits a loaded picture to the stage and names it with its size', () => {
  const viewer = drawViewer();
  viewer.open('assets/pic.png', 'Logo');
  viewer.load(200, 100);
  expect(viewer.zoom()).toBe('500%');
  expect(viewer.meta()).toBe('pic.png · 200 × 100 · Logo');

  viewer.open('assets/tiny.png');
  expect(viewer.zoom()).toBe('100%');
  viewer.load(20, 10);
  expect(viewer.zoom()).toBe('1000%');
  expect(viewer.meta()).toBe('tiny.png · 20 × 10');
});

it('runs the load step on the next turn for a picture that finished before it was heard', async () => {
  const viewer = drawViewer();
  viewer.open('assets/pic.png');
  viewer.load(250, 100);
  viewer.key('1');
  expect(viewer.zoom()).toBe('100%');
  // Opened again with the same picture: no new load event comes.
  Object.defineProperty(viewer.img(), 'complete', { value: true, configurable: true });
  viewer.open('assets/pic.png');
  await new Promise((resolve) => setTimeout(resolve, 0));
  flushSync();
  expect(viewer.zoom()).toBe('400%');
});

it('shows a failed picture in the danger colour and keeps its controls working', () => {
  const viewer = drawViewer();
  viewer.open('assets/gone.png', 'Gone');
  viewer.img().dispatchEvent(new Event('error'));
  flushSync();
  expect(viewer.meta()).toBe('图片加载失败：assets/gone.png');
  expect(viewer.find('lightbox-meta')!.classList.contains('is-error')).toBe(true);
  viewer.click(viewer.find('lightbox-zoom-in')!);
  expect(viewer.zoom()).toBe('125%');

  viewer.open('assets/pic.png');
  expect(viewer.meta()).toBe('pic.png');
  expect(viewer.find('lightbox-meta')!.classList.contains('is-error')).toBe(false);
});

it('answers its keys only while open and leaves the others to the page', () => {
  const viewer = drawViewer();
  expect(viewer.key('+')).toBe(false);

  viewer.open('assets/pic.png');
  viewer.load(200, 100);
  const seen: [string, boolean, string | undefined][] = [];
  for (const name of ['1', '+', '=', '-', '_', '_', '0', 'a', '1']) seen.push([name, viewer.key(name), viewer.zoom()]);
  expect(seen).toEqual([
    ['1', true, '100%'],
    ['+', true, '125%'],
    ['=', true, '156%'],
    ['-', true, '125%'],
    ['_', true, '100%'],
    ['_', true, '80%'],
    ['0', true, '500%'],
    ['a', false, '500%'],
    ['1', true, '100%'],
  ]);
  for (let press = 0; press < 11; press++) viewer.key('+');
  expect(viewer.zoom()).toBe('1000%');

  expect(viewer.key('Escape')).toBe(true);
  expect(viewer.lightbox.view).toBeNull();
  expect(viewer.find('image-lightbox')).toBeNull();
  expect(viewer.key('Escape')).toBe(false);
});

it('leaves a key that a dialog above it already answered', () => {
  const viewer = drawViewer();
  viewer.open('assets/pic.png');
  const above = document.createElement('div');
  document.body.appendChild(above);
  above.addEventListener('keydown', (event) => event.preventDefault());
  above.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  flushSync();
  expect(viewer.lightbox.view).not.toBeNull();
});

it('closes on a still click beside the picture, never on the picture or after a drag', () => {
  const viewer = drawViewer();
  viewer.open('assets/pic.png');
  viewer.click(viewer.img());
  expect(viewer.lightbox.view).not.toBeNull();

  // With the pointer captured, a press on the picture ends in a click aimed at the stage.
  const stage = viewer.stage();
  viewer.pointer('pointerdown', viewer.img(), 300, 300);
  viewer.pointer('pointerup', stage, 300, 300);
  viewer.click(stage);
  expect(viewer.lightbox.view).not.toBeNull();

  viewer.pointer('pointerdown', stage, 100, 100);
  expect(stage.classList.contains('is-panning')).toBe(true);
  viewer.pointer('pointermove', stage, 103, 102);
  viewer.pointer('pointermove', stage, 130, 90);
  viewer.pointer('pointerup', stage, 130, 90);
  expect(stage.classList.contains('is-panning')).toBe(false);
  expect(viewer.img().style.transform).toBe('translate(-50%, -50%) translate(30px, -10px) scale(1)');
  viewer.click(stage);
  expect(viewer.lightbox.view).not.toBeNull();

  // A wobble within 4 px is still a click.
  viewer.pointer('pointerdown', stage, 100, 100);
  viewer.pointer('pointermove', stage, 102, 102);
  viewer.pointer('pointerup', stage, 102, 102);
  viewer.click(stage);
  expect(viewer.lightbox.view).toBeNull();
});

it('closes from its close button', () => {
  const viewer = drawViewer();
  viewer.open('assets/pic.png');
  viewer.click(viewer.find('lightbox-close')!);
  expect(viewer.lightbox.view).toBeNull();
});

it('zooms at the pointer with the wheel without scrolling the page', () => {
  const viewer = drawViewer();
  viewer.open('assets/pic.png');
  const wheel = new WheelEvent('wheel', { deltaY: -200, clientX: 700, clientY: 400, bubbles: true, cancelable: true });
  viewer.stage().dispatchEvent(wheel);
  flushSync();
  expect(wheel.defaultPrevented).toBe(true);
  const zoom = Math.exp(0.3);
  expect(viewer.zoom()).toBe(`${Math.round(zoom * 100)}%`);
  const [panX, panY] = viewer.img().style.transform.match(/translate\(([-\d.e]+)px, ([-\d.e]+)px\)/)!.slice(1).map(Number);
  expect(panX).toBeCloseTo(200 - 200 * zoom, 6);
  expect(panY).toBeCloseTo(0, 6);
});

it('double click fits an enlarged picture and otherwise shows its actual size', () => {
  const viewer = drawViewer();
  viewer.open('assets/big.png');
  viewer.load(4000, 2000);
  expect(viewer.zoom()).toBe('25%');
  const seen: (string | undefined)[] = [];
  const doubleClick = () => {
    viewer.click(viewer.img(), 'dblclick');
    seen.push(viewer.zoom());
  };
  doubleClick();
  doubleClick();
  viewer.key('+');
  viewer.key('+');
  doubleClick();
  expect(seen).toEqual(['100%', '100%', '25%']);
});

it('starts afresh on every opening', () => {
  const viewer = drawViewer();
  viewer.open('assets/a.png');
  viewer.key('+');
  viewer.pointer('pointerdown', viewer.stage(), 0, 0);
  viewer.pointer('pointermove', viewer.stage(), 50, 50);
  viewer.pointer('pointerup', viewer.stage(), 50, 50);
  viewer.img().dispatchEvent(new Event('error'));
  flushSync();

  viewer.open('assets/b.png', 'B');
  expect(viewer.zoom()).toBe('100%');
  expect(viewer.img().style.transform).toBe('translate(-50%, -50%) translate(0px, 0px) scale(1)');
  expect(viewer.meta()).toBe('b.png · B');
});
