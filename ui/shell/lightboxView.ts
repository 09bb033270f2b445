// The picture viewer's arithmetic: how far it zooms, where the picture sits,
// which key does what, and the line of information above the picture.

export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 10;
export const ZOOM_STEP = 1.25;
/** A press that moved further than this (across plus down) was a drag, not a click. */
export const CLICK_SLOP_PX = 4;
/** Above this a double click fits; at or below it, it shows the actual size. */
const ACTUAL_SIZE_TOLERANCE = 1.001;
const WHEEL_SENSITIVITY = 0.0015;

export interface Size {
  width: number;
  height: number;
}

/** Zoom factor and the picture's offset from the stage's centre, in pixels. */
export interface ZoomView {
  zoom: number;
  panX: number;
  panY: number;
}

export const ACTUAL_SIZE: ZoomView = { zoom: 1, panX: 0, panY: 0 };

export function clampZoom(zoom: number): number {
  // A broken factor must not leave the picture invisible or stuck.
  if (Number.isNaN(zoom)) return 1;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

/** A size both of whose sides are positive, else none. */
export function knownSize(width: number, height: number): Size | null {
  return width > 0 && height > 0 ? { width, height } : null;
}

/** The zoom at which the whole picture fits the stage; 1 while either size is unknown. */
export function fitZoom(stage: Size | null, natural: Size | null): number {
  if (!stage || !natural) return 1;
  return clampZoom(Math.min(stage.width / natural.width, stage.height / natural.height));
}

export function fittedView(stage: Size | null, natural: Size | null): ZoomView {
  return { zoom: fitZoom(stage, natural), panX: 0, panY: 0 };
}

/**
 * The view at a new zoom. With `offset` (a point's distance from the stage's
 * centre) that point stays where it is on screen; without it the picture
 * grows or shrinks about its own centre.
 */
export function zoomTo(view: ZoomView, zoom: number, offset?: { x: number; y: number }): ZoomView {
  const next = clampZoom(zoom);
  if (!offset) return { ...view, zoom: next };
  const ratio = next / view.zoom;
  return {
    zoom: next,
    panX: offset.x - (offset.x - view.panX) * ratio,
    panY: offset.y - (offset.y - view.panY) * ratio,
  };
}

export function zoomedIn(view: ZoomView): ZoomView {
  return zoomTo(view, view.zoom * ZOOM_STEP);
}

export function zoomedOut(view: ZoomView): ZoomView {
  return zoomTo(view, view.zoom / ZOOM_STEP);
}

/** A point's distance from the centre of a box on screen. */
export function offsetFromCentre(
  point: { x: number; y: number },
  box: { left: number; top: number; width: number; height: number },
): { x: number; y: number } {
  return { x: point.x - box.left - box.width / 2, y: point.y - box.top - box.height / 2 };
}

/** The factor one wheel turn multiplies the zoom by: down shrinks, up grows. */
export function wheelZoomFactor(deltaY: number): number {
  return Math.exp(-WHEEL_SENSITIVITY * deltaY);
}

/** Fit when the picture is enlarged, else back to its actual size. */
export function doubleClickView(view: ZoomView, fitted: ZoomView): ZoomView {
  return view.zoom > ACTUAL_SIZE_TOLERANCE ? fitted : ACTUAL_SIZE;
}

/** How far a pointer went from where it was pressed, across plus down. */
export function movementOf(from: { x: number; y: number }, to: { x: number; y: number }): number {
  return Math.abs(to.x - from.x) + Math.abs(to.y - from.y);
}

/** Whether a click on the stage closes the viewer: only a still click beside the picture does. */
export function clickCloses(largestMovement: number, onPicture: boolean): boolean {
  return !onPicture && largestMovement <= CLICK_SLOP_PX;
}

/** The picture's inline transform: centred on the stage, then panned, then scaled about its centre. */
export function pictureTransform(view: ZoomView): string {
  return `translate(-50%, -50%) translate(${view.panX}px, ${view.panY}px) scale(${view.zoom})`;
}

export function zoomPercent(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

export type LightboxKeyCommand = 'close' | 'zoom-in' | 'zoom-out' | 'fit' | 'actual';

const KEY_COMMANDS: Record<string, LightboxKeyCommand> = {
  'Escape': 'close',
  '+': 'zoom-in',
  '=': 'zoom-in',
  '-': 'zoom-out',
  '_': 'zoom-out',
  '0': 'fit',
  '1': 'actual',
};

/** The viewer's command for a key, or null for a key it leaves to the page (and any with Ctrl, Alt or Meta). */
export function lightboxKeyCommand(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'metaKey'>): LightboxKeyCommand | null {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  return KEY_COMMANDS[event.key] ?? null;
}

export function loadErrorText(src: string): string {
  return `图片加载失败：${src}`;
}

/** The part of a source after its last slash or backslash. */
export function pictureFileName(src: string): string {
  return src.slice(Math.max(src.lastIndexOf('/'), src.lastIndexOf('\\')) + 1);
}

/** The line above the picture: its file name, its size when known and its alternative text. */
export function pictureInfo(src: string, natural: Size | null, alt: string): string {
  const size = natural ? `${natural.width} × ${natural.height}` : '';
  return [pictureFileName(src), size, alt].filter((part) => part !== '').join(' · ');
}
