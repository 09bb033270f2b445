// Drawing in the page with the Mermaid library, the renderer of last resort.
import { describeError } from '../host/failures';
import type { MermaidTheme } from './diagramTypes';
import { loadOnce } from './loadOnce';
import { nextRenderId } from './svgIds';

export interface MermaidSetup {
  startOnLoad: false;
  theme: MermaidTheme;
  securityLevel: 'strict';
  fontFamily: string;
  suppressErrorRendering: true;
}

/** The part of the Mermaid library the pipeline uses. */
export interface MermaidLibrary {
  initialize(config: MermaidSetup): void;
  parse(text: string): Promise<unknown>;
  render(id: string, text: string): Promise<{ svg: string }>;
}

export const EMPTY_DRAWING = '渲染结果是空的 SVG';

/** The Mermaid library, fetched on the first call; a failed load is retried by the next. */
export const loadMermaid: () => Promise<MermaidLibrary> = loadOnce(() => import('./mermaidModule').then((module) => module.mermaid));

interface LibraryTurns {
  /** The theme last handed to the library; null before its first drawing. */
  theme: MermaidTheme | null;
  /** Settles when the drawing that holds the library is done. */
  previous: Promise<unknown>;
}

const turnsByLibrary = new WeakMap<MermaidLibrary, LibraryTurns>();

function turnsOf(library: MermaidLibrary): LibraryTurns {
  let turns = turnsByLibrary.get(library);
  if (!turns) turnsByLibrary.set(library, (turns = { theme: null, previous: Promise.resolve() }));
  return turns;
}

// The library fails without removing its scratch elements.
function removeLeftovers(renderId: string): void {
  if (typeof document === 'undefined') return;
  for (const id of [renderId, `d${renderId}`]) document.getElementById(id)?.remove();
}

async function draw(library: MermaidLibrary, turns: LibraryTurns, source: string, theme: MermaidTheme, fingerprint: string): Promise<string> {
  if (turns.theme !== theme) {
    library.initialize({
      startOnLoad: false,
      theme,
      securityLevel: 'strict',
      fontFamily: 'inherit',
      suppressErrorRendering: true,
    });
    turns.theme = theme;
  }
  const renderId = nextRenderId();
  try {
    await library.parse(source);
  } catch (failure) {
    removeLeftovers(renderId);
    throw new Error(`Mermaid 语法错误（主题 ${theme}，代码指纹 ${fingerprint}）：${describeError(failure)}`);
  }
  try {
    const { svg } = await library.render(renderId, source);
    if (typeof svg !== 'string' || !svg.includes('<svg')) throw EMPTY_DRAWING;
    return svg;
  } catch (failure) {
    removeLeftovers(renderId);
    throw new Error(`Mermaid 渲染失败（主题 ${theme}，代码指纹 ${fingerprint}）：${describeError(failure)}`);
  }
}

/**
 * Draws `source` under `theme` and answers the library's SVG as it drew it;
 * fails with the syntax or drawing message. The library's configuration is
 * shared by the page and it queues the work it is given, so drawings take
 * turns here: a theme is set and drawn under before the next drawing may set
 * another, and overlapping drawings of different themes never mix.
 */
export function drawWithMermaid(library: MermaidLibrary, source: string, theme: MermaidTheme, fingerprint: string): Promise<string> {
  const turns = turnsOf(library);
  const drawing = turns.previous.then(() => draw(library, turns, source, theme, fingerprint));
  // Each drawing holds the page's thread for a while; the next one waits for
  // a fresh task, so keys and frames get through between drawings.
  turns.previous = drawing.catch(() => undefined).then(nextTask);
  return drawing;
}

function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
