// Source text of a diagram → SVG for the page: from the host's render cache,
// from the user's sidecar program, or drawn in the page and then cached.
import * as commands from '../host/commands';
import { describeError } from '../host/failures';
import { listen } from '../host/transport';
import { codeFingerprint } from './codeFingerprint';
import { configuredSidecarPath, normalizeMermaidTheme, readRenderSettings } from './diagramSettings';
import type {
  DiagramPipeline,
  DiagramRendering,
  DiagramRequest,
  DiagramRequestOptions,
  DiagramSettings,
  MermaidTheme,
  RenderCacheStats,
} from './diagramTypes';
import { loadOnce } from './loadOnce';
import { drawWithMermaid, loadMermaid, type MermaidLibrary } from './mermaidDrawing';
import { nextRenderId, uniquifySvgIds } from './svgIds';

/** The host commands and event the pipeline uses (the page's wrappers, or a test's). */
export interface DiagramHost {
  getCachedRender(kind: string, code: string, theme: string): Promise<string | null>;
  putCachedRender(kind: string, code: string, theme: string, svg: string): Promise<unknown>;
  renderMermaid(code: string, theme: string, sidecar: string | null): Promise<{ svg: string; cached: boolean }>;
  getCacheSize(): Promise<RenderCacheStats>;
  clearCache(): Promise<RenderCacheStats>;
  detectDiagramTools(sidecar: string | null): Promise<{ mmdc: string | null }>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

export interface DiagramPipelineOptions {
  /** The settings record, read at every use. */
  settings(): DiagramSettings;
  host: DiagramHost;
  /** False in preview mode: no cache, no sidecar, and the maintenance operations answer zeros. */
  desktop(): boolean;
  /** The drawing library; the Mermaid library, fetched with the first drawing, by default. */
  mermaid?: () => Promise<MermaidLibrary>;
}

/** The page's own host wrappers. */
export const pageDiagramHost: DiagramHost = {
  getCachedRender: commands.getCachedRender,
  putCachedRender: commands.putCachedRender,
  renderMermaid: commands.renderMermaid,
  getCacheSize: commands.getCacheSize,
  clearCache: commands.clearCache,
  detectDiagramTools: commands.detectDiagramTools,
  listen,
};

const KIND = 'mermaid';
const ADVICE = '请简化图表，或在「设置 → 图表渲染」里调大超时时间。';

let requestCount = 0;

function warn(message: string): void {
  console.warn(`[quirevale] ${message}`);
}

// Loaded with the first drawing, like the library, so start-up pays for neither.
const loadSanitizer = loadOnce(() => import('./svgSanitizer'));

/** The one way out for every drawing: ids of its own, then cleaned for insertion as HTML. */
async function finished(svg: string, cached: boolean, source: DiagramRendering['source']): Promise<DiagramRendering> {
  const { cleanSvg } = await loadSanitizer();
  return { svg: cleanSvg(uniquifySvgIds(svg, nextRenderId())), cached, source };
}

export function createDiagramPipeline(options: DiagramPipelineOptions): DiagramPipeline {
  const { host } = options;
  const library = options.mermaid ?? loadMermaid;

  async function resolve(code: string, theme: MermaidTheme, fingerprint: string): Promise<DiagramRendering> {
    const desktop = options.desktop();
    if (desktop) {
      try {
        const cached = await host.getCachedRender(KIND, code, theme);
        if (typeof cached === 'string' && cached !== '') return finished(cached, true, 'cache');
      } catch (failure) {
        warn(`读取渲染缓存失败，按未命中处理：${describeError(failure)}`);
      }
      const sidecar = configuredSidecarPath(options.settings());
      if (sidecar !== null) {
        try {
          const drawn = await host.renderMermaid(code, theme, sidecar);
          if (typeof drawn?.svg === 'string' && drawn.svg !== '') return finished(drawn.svg, drawn.cached === true, 'mmdc');
          warn(`mmdc 返回了空 SVG，改用 webview 渲染（主题 ${theme}，代码指纹 ${fingerprint}）`);
        } catch (failure) {
          warn(`mmdc 渲染失败，回退到 webview 渲染：${describeError(failure)}（主题 ${theme}，代码指纹 ${fingerprint}）`);
        }
      }
    }
    const svg = await drawWithMermaid(await library(), code, theme, fingerprint);
    if (desktop) {
      try {
        await host.putCachedRender(KIND, code, theme, svg);
      } catch (failure) {
        warn(`写入渲染缓存失败（不影响本次渲染）：${describeError(failure)}`);
      }
    }
    return finished(svg, false, 'webview');
  }

  function renderDiagram(code: string, themeName: string): Promise<DiagramRendering> {
    const { timeoutMs } = readRenderSettings(options.settings());
    const theme = normalizeMermaidTheme(themeName);
    const fingerprint = codeFingerprint(code);
    if (code.trim() === '') {
      return Promise.reject(new Error(`Mermaid 源码为空（主题 ${theme}，代码指纹 ${fingerprint}）`));
    }
    return new Promise<DiagramRendering>((settle, fail) => {
      // A resolution that loses the race still runs to its end, cache store included.
      const timer = setTimeout(() => {
        fail(
          new Error(
            `Mermaid 渲染超时（超过 ${timeoutMs} 毫秒；语言 mermaid，主题 ${theme}，代码指纹 ${fingerprint}）。${ADVICE}`,
          ),
        );
      }, timeoutMs);
      resolve(code, theme, fingerprint).then(
        (rendering) => {
          clearTimeout(timer);
          settle(rendering);
        },
        (failure: unknown) => {
          clearTimeout(timer);
          fail(failure);
        },
      );
    });
  }

  function requestDiagramRender(request: DiagramRequestOptions): DiagramRequest {
    const settings = readRenderSettings(options.settings());
    const asked = request.debounceMs;
    const debounceMs = typeof asked === 'number' && Number.isFinite(asked) && asked >= 0 ? asked : settings.debounceMs;
    const budgetMs = debounceMs + settings.timeoutMs;
    requestCount += 1;
    const requestNumber = requestCount;
    let settled = false;
    let debounceTimer: ReturnType<typeof setTimeout> | undefined;
    let budgetTimer: ReturnType<typeof setTimeout> | undefined;

    const promise = new Promise<DiagramRendering>((settle, fail) => {
      budgetTimer = setTimeout(() => {
        if (settled) return;
        settled = true;
        clearTimeout(debounceTimer);
        fail(
          new Error(
            `图表渲染超时：第 ${requestNumber} 次请求整体超过 ${budgetMs} 毫秒（含 ${debounceMs} 毫秒防抖，主题 ${request.theme}）。${ADVICE}`,
          ),
        );
      }, budgetMs);
      debounceTimer = setTimeout(() => {
        if (settled) return;
        renderDiagram(request.code, request.theme).then(
          (rendering) => {
            if (settled) return;
            settled = true;
            clearTimeout(budgetTimer);
            settle(rendering);
          },
          (failure: unknown) => {
            if (settled) return;
            settled = true;
            clearTimeout(budgetTimer);
            fail(requestFailure(failure));
          },
        );
      }, debounceMs);
    });
    return {
      promise,
      cancel() {
        if (settled) return;
        settled = true;
        clearTimeout(debounceTimer);
        clearTimeout(budgetTimer);
      },
    };
  }

  return {
    renderDiagram,
    requestDiagramRender,
    async getRenderCacheSize() {
      return options.desktop() ? host.getCacheSize() : { entries: 0, bytes: 0 };
    },
    async clearRenderCache() {
      return options.desktop() ? host.clearCache() : { entries: 0, bytes: 0 };
    },
    async onRenderCacheChanged(listener) {
      if (!options.desktop()) return () => {};
      return host.listen<RenderCacheStats>('render-cache-changed', listener);
    },
    async detectDiagramTools() {
      if (!options.desktop()) return { mmdc: null };
      return host.detectDiagramTools(configuredSidecarPath(options.settings()));
    },
  };
}

function requestFailure(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  if (typeof failure === 'string' && failure !== '') return new Error(failure);
  return new Error(`图表渲染失败：${describeError(failure)}`);
}
