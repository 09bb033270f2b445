// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { codeFingerprint } from './codeFingerprint';
import { createDiagramPipeline, type DiagramHost } from './diagramPipeline';
import type { DiagramSettings, RenderCacheStats } from './diagramTypes';
import type { MermaidLibrary } from './mermaidDrawing';
import { renderServices } from './index';

const FLOW = 'graph TD\n  A-->B\n';
const ADVICE = '请简化图表，或在「设置 → 图表渲染」里调大超时时间。';

type Outcome<T> = T | { fail: unknown } | { hang: Promise<void> };

interface WorldOptions {
  desktop?: boolean;
  sidecar?: string | null;
  render?: Partial<DiagramSettings['render']>;
  cache?: Outcome<string | null>;
  mmdc?: Outcome<{ svg: string; cached: boolean }>;
  store?: Outcome<null>;
  /** What the library answers for a drawing: its SVG or a failure. */
  draw?: (id: string, text: string, theme: string) => Promise<string> | string;
}

async function outcome<T>(value: Outcome<T> | undefined, fallback: T): Promise<T> {
  if (value === undefined) return fallback;
  if (value && typeof value === 'object' && 'fail' in value) throw value.fail;
  if (value && typeof value === 'object' && 'hang' in value) {
    await value.hang;
    return fallback;
  }
  return value as T;
}

/** A library that writes the theme it draws under into the drawing, and parses anything without "syntax error". */
function drawing(id: string, text: string, theme: string): string {
  return `<svg id="${id}" data-theme="${theme}"><style>#${id} .n{fill:red}</style><g id="n1"><text>${text}</text></g><path marker-end="url(#n1)"/></svg>`;
}

/** The page's pipeline over a host that records its calls and a library that records its drawings. */
function world(options: WorldOptions = {}) {
  const calls: string[] = [];
  const drawn: string[] = [];
  const stored: string[] = [];
  const cache = new Map<string, string>();
  const listeners: ((stats: RenderCacheStats) => void)[] = [];
  const host: DiagramHost = {
    async getCachedRender(kind, code, theme) {
      calls.push(`get_cached_render ${kind} ${theme}`);
      return outcome(options.cache, cache.get(`${theme}:${code}`) ?? null);
    },
    async putCachedRender(kind, code, theme, svg) {
      calls.push(`put_cached_render ${kind} ${theme}`);
      stored.push(svg);
      const answer = await outcome(options.store, null);
      cache.set(`${theme}:${code}`, svg);
      return answer;
    },
    async renderMermaid(_code, theme, sidecar) {
      calls.push(`render_mermaid ${theme} ${sidecar}`);
      return outcome(options.mmdc, { svg: '', cached: false });
    },
    getCacheSize: async () => ({ entries: 3, bytes: 300 }),
    clearCache: async () => ({ entries: 3, bytes: 300 }),
    async detectDiagramTools(sidecar) {
      calls.push(`detect_diagram_tools ${sidecar}`);
      return { mmdc: sidecar ?? '/usr/bin/mmdc' };
    },
    async listen<T>(event: string, handler: (payload: T) => void) {
      calls.push(`listen ${event}`);
      listeners.push(handler as unknown as (stats: RenderCacheStats) => void);
      return () => void listeners.splice(listeners.indexOf(handler as never), 1);
    },
  };
  let theme = '';
  const library: MermaidLibrary = {
    initialize(config) {
      calls.push(`initialize ${config.theme}`);
      expect(config).toEqual({
        startOnLoad: false,
        theme: config.theme,
        securityLevel: 'strict',
        fontFamily: 'inherit',
        suppressErrorRendering: true,
      });
      theme = config.theme;
    },
    async parse(text) {
      if (text.includes('syntax error')) throw new Error('Parse error on line 2');
      return { diagramType: 'flowchart-v2' };
    },
    async render(id, text) {
      calls.push(`draw ${theme}`);
      // The theme is read when the drawing is done, as the library's own queue does.
      const svg = await (options.draw ?? drawing)(id, text, theme);
      drawn.push(svg);
      return { svg };
    },
  };
  const settings: DiagramSettings = {
    render: { mermaidTheme: 'default', debounceMs: 300, timeoutMs: 5000, ...options.render },
    mermaidSidecarPath: options.sidecar ?? null,
  };
  const pipeline = createDiagramPipeline({
    settings: () => settings,
    host,
    desktop: () => options.desktop ?? true,
    mermaid: async () => library,
  });
  return { pipeline, calls, drawn, stored, cache, listeners, settings };
}

function gate() {
  let open!: () => void;
  const shut = new Promise<void>((resolve) => (open = resolve));
  return { shut, open };
}

let warnings: string[];
beforeEach(() => {
  warnings = [];
  vi.spyOn(console, 'warn').mockImplementation((message: unknown) => void warnings.push(String(message)));
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('where a drawing comes from', () => {
  const fp = codeFingerprint(FLOW);
  const mmdcSvg = '<svg id="mmdc-1"><g id="n"/></svg>';
  const cases: {
    name: string;
    options: WorldOptions;
    source: 'cache' | 'mmdc' | 'webview';
    cached: boolean;
    calls: string[];
    warning?: string;
  }[] = [
    {
      name: 'a cached drawing, without drawing',
      options: { sidecar: '/opt/mmdc', cache: '<svg id="old"><g id="n"/></svg>' },
      source: 'cache',
      cached: true,
      calls: ['get_cached_render mermaid forest'],
    },
    {
      name: 'the configured sidecar on a miss, stored by the host only',
      options: { sidecar: '  /opt/mmdc \n', mmdc: { svg: mmdcSvg, cached: true } },
      source: 'mmdc',
      cached: true,
      calls: ['get_cached_render mermaid forest', 'render_mermaid forest /opt/mmdc'],
    },
    {
      name: 'the page when the sidecar answers no SVG',
      options: { sidecar: '/opt/mmdc', mmdc: { svg: '', cached: false } },
      source: 'webview',
      cached: false,
      calls: ['get_cached_render mermaid forest', 'render_mermaid forest /opt/mmdc', 'initialize forest', 'draw forest', 'put_cached_render mermaid forest'],
      warning: `[quirevale] mmdc 返回了空 SVG，改用 webview 渲染（主题 forest，代码指纹 ${fp}）`,
    },
    {
      name: 'the page when the sidecar fails',
      options: { sidecar: '/opt/mmdc', mmdc: { fail: 'MMDC_UNAVAILABLE|设置里的 mmdc 路径不可用：/opt/mmdc' } },
      source: 'webview',
      cached: false,
      calls: ['get_cached_render mermaid forest', 'render_mermaid forest /opt/mmdc', 'initialize forest', 'draw forest', 'put_cached_render mermaid forest'],
      warning: `[quirevale] mmdc 渲染失败，回退到 webview 渲染：MMDC_UNAVAILABLE|设置里的 mmdc 路径不可用：/opt/mmdc（主题 forest，代码指纹 ${fp}）`,
    },
    {
      name: 'the page, not the sidecar, when its path is blank',
      options: { sidecar: '   ' },
      source: 'webview',
      cached: false,
      calls: ['get_cached_render mermaid forest', 'initialize forest', 'draw forest', 'put_cached_render mermaid forest'],
    },
    {
      name: 'the page when the cache cannot be read; an empty cached text is a miss',
      options: { cache: { fail: new Error('磁盘不可读') } },
      source: 'webview',
      cached: false,
      calls: ['get_cached_render mermaid forest', 'initialize forest', 'draw forest', 'put_cached_render mermaid forest'],
      warning: '[quirevale] 读取渲染缓存失败，按未命中处理：磁盘不可读',
    },
    {
      name: 'the page when storing fails, which does not fail the drawing',
      options: { cache: '', store: { fail: '无法写入渲染缓存 /c/renders/x.svg: No space left on device' } },
      source: 'webview',
      cached: false,
      calls: ['get_cached_render mermaid forest', 'initialize forest', 'draw forest', 'put_cached_render mermaid forest'],
      warning: '[quirevale] 写入渲染缓存失败（不影响本次渲染）：无法写入渲染缓存 /c/renders/x.svg: No space left on device',
    },
    {
      name: 'the page only in preview mode, with a sidecar configured',
      options: { desktop: false, sidecar: '/opt/mmdc' },
      source: 'webview',
      cached: false,
      calls: ['initialize forest', 'draw forest'],
    },
  ];

  it.each(cases)('$name', async ({ options, source, cached, calls, warning }) => {
    const w = world(options);
    const rendering = await w.pipeline.renderDiagram(FLOW, 'Forest ');
    expect({ source: rendering.source, cached: rendering.cached }).toEqual({ source, cached });
    expect(w.calls).toEqual(calls);
    expect(warnings).toEqual(warning ? [warning] : []);
    expect(rendering.svg).toMatch(/^<svg id="qvm-mermaid-\d+-[0-9a-z]+"/);
    // The source is sent untrimmed, and the cache keeps the library's drawing as it drew it.
    expect(w.stored).toEqual(calls.some((call) => call.startsWith('put_')) ? w.drawn : []);
    if (w.stored.length > 0 && !options.store) expect(w.cache.get(`forest:${FLOW}`)).toBe(w.drawn[0]);
  });

  it('gives a cached drawing new ids every time, with its references', async () => {
    const w = world({ cache: '<svg id="m"><style>#m .n{}</style><g id="n"/><path marker-end="url(#n)"/></svg>' });
    const [first, second] = [await w.pipeline.renderDiagram(FLOW, 'dark'), await w.pipeline.renderDiagram(FLOW, 'dark')];
    const prefix = (svg: string) => /^<svg id="([^"]+)"/.exec(svg)![1];
    expect(prefix(first.svg)).not.toBe(prefix(second.svg));
    for (const { svg } of [first, second]) {
      const id = prefix(svg);
      expect(svg).toContain(`<style>#${id} .n{}</style><g id="${id}-n"></g><path marker-end="url(#${id}-n)"></path>`);
    }
  });
});

describe('drawings are cleaned before they reach the page', () => {
  const hostile =
    '<svg id="h" xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><style>#h .label{color:red}</style>' +
    '<g class="node" onclick="alert(2)"><foreignObject width="90" height="24"><div xmlns="http://www.w3.org/1999/xhtml">' +
    '<span class="nodeLabel"><p>Hi<script>alert(3)</script><img src="x" onerror="alert(4)"></p></span></div></foreignObject></g>' +
    '<a href="javascript:alert(5)"><text>go</text></a><script>alert(6)</script></svg>';
  it.each<[string, WorldOptions]>([
    ['from the cache', { cache: hostile }],
    ['from the sidecar', { sidecar: '/opt/mmdc', mmdc: { svg: hostile, cached: false } }],
    ['from the library', { draw: () => hostile }],
  ])('%s', async (_from, options) => {
    const w = world(options);
    const { svg } = await w.pipeline.renderDiagram(FLOW, 'default');
    expect(svg).not.toMatch(/<script|onload|onclick|onerror|javascript:/i);
    // What the drawing needs stays: its style, its HTML label, its link text.
    expect(svg).toMatch(/^<svg id="qvm-mermaid-[^"]+"/);
    expect(svg).toMatch(/<style>#qvm-mermaid-[^ ]+ \.label\{color:red\}<\/style>/);
    expect(svg).toContain('<foreignObject width="90" height="24"><div xmlns="http://www.w3.org/1999/xhtml"><span class="nodeLabel"><p>Hi<img src="x"></p></span></div></foreignObject>');
    expect(svg).toContain('<text>go</text>');
    // The cache keeps what the library drew; cleaning happens on every way out.
    if (options.draw) expect(w.cache.get(`default:${FLOW}`)).toBe(hostile);
  });
});

describe('failures', () => {
  it.each<[string, string, WorldOptions, string]>([
    ['a blank source, with no host call', ' \n\t\n', {}, 'Mermaid 源码为空（主题 dark，代码指纹 {fp}）'],
    ['a syntax error', 'graph TD\n  syntax error', {}, 'Mermaid 语法错误（主题 dark，代码指纹 {fp}）：Parse error on line 2'],
    ['an empty drawing', FLOW, { draw: () => '' }, 'Mermaid 渲染失败（主题 dark，代码指纹 {fp}）：渲染结果是空的 SVG'],
    ['a drawing without svg', FLOW, { draw: () => '<p>nothing</p>' }, 'Mermaid 渲染失败（主题 dark，代码指纹 {fp}）：渲染结果是空的 SVG'],
    [
      'a library that throws a value',
      FLOW,
      { draw: () => Promise.reject({ hash: 'x' }) },
      'Mermaid 渲染失败（主题 dark，代码指纹 {fp}）：{"hash":"x"}',
    ],
  ])('%s', async (_case, source, options, message) => {
    const w = world({
      ...options,
      draw:
        options.draw &&
        ((id, text, theme) => {
          // The library leaves its scratch elements behind when it fails.
          for (const scratch of [id, `d${id}`]) document.body.append(Object.assign(document.createElement('div'), { id: scratch }));
          return options.draw!(id, text, theme);
        }),
    });
    await expect(w.pipeline.renderDiagram(source, 'DARK')).rejects.toThrow(message.replace('{fp}', codeFingerprint(source)));
    expect(document.body.innerHTML).toBe('');
    expect(w.calls.filter((call) => call.startsWith('put_'))).toEqual([]);
    if (source.trim() === '') expect(w.calls).toEqual([]);
  });
});

describe('themes', () => {
  it('never lets overlapping drawings of different themes draw or store under each other\'s theme', async () => {
    const held = gate();
    const w = world({
      draw: async (id, text, theme) => {
        if (theme === 'dark') await held.shut;
        return drawing(id, text, theme);
      },
    });
    const dark = w.pipeline.renderDiagram(FLOW, 'dark');
    const forest = w.pipeline.renderDiagram(FLOW, 'forest');
    const again = w.pipeline.renderDiagram('graph LR\n  X-->Y', 'forest');
    await vi.waitFor(() => expect(w.calls).toContain('draw dark'));
    held.open();
    const drawings = await Promise.all([dark, forest, again]);
    expect(drawings.map(({ svg }) => /data-theme="(\w+)"/.exec(svg)![1])).toEqual(['dark', 'forest', 'forest']);
    expect(w.cache.get(`dark:${FLOW}`)).toContain('data-theme="dark"');
    expect(w.cache.get(`forest:${FLOW}`)).toContain('data-theme="forest"');
    // The library is set up again only when the theme changes.
    expect(w.calls.filter((call) => call.startsWith('initialize'))).toEqual(['initialize dark', 'initialize forest']);
  });
});

describe('time limits', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('fails a slow drawing at the timeout, and still stores it when it is done', async () => {
    const slow = gate();
    const w = world({ render: { timeoutMs: 1500 }, draw: async (id, text, theme) => (await slow.shut, drawing(id, text, theme)) });
    const rendering = w.pipeline.renderDiagram(FLOW, 'sepia');
    const failed = expect(rendering).rejects.toThrow(
      `Mermaid 渲染超时（超过 1500 毫秒；语言 mermaid，主题 default，代码指纹 ${codeFingerprint(FLOW)}）。${ADVICE}`,
    );
    await vi.advanceTimersByTimeAsync(1500);
    await failed;
    slow.open();
    await vi.waitFor(() => expect(w.cache.get(`default:${FLOW}`)).toContain('<svg'));
  });

  it('fails a request past its debounce and timeout, naming the theme as asked', async () => {
    const w = world({ render: { timeoutMs: 1000 }, draw: () => new Promise<string>(() => {}) });
    const first = w.pipeline.requestDiagramRender({ code: FLOW, theme: 'Dark ', debounceMs: 200 });
    const second = w.pipeline.requestDiagramRender({ code: FLOW, theme: 'sepia', debounceMs: -1 });
    const messages = Promise.all(
      [first.promise, second.promise].map((p) => p.then(() => 'drawn', (error: Error) => error.message)),
    );
    await vi.advanceTimersByTimeAsync(1300);
    const [late, later] = await messages;
    const number = Number(/第 (\d+) 次/.exec(late)![1]);
    expect(late).toBe(`图表渲染超时：第 ${number} 次请求整体超过 1200 毫秒（含 200 毫秒防抖，主题 Dark ）。${ADVICE}`);
    expect(later).toBe(`图表渲染超时：第 ${number + 1} 次请求整体超过 1300 毫秒（含 300 毫秒防抖，主题 sepia）。${ADVICE}`);
  });

  it.each<[string, number, number]>([
    ['0 draws at once', 0, 0],
    ['a negative debounce takes the settings', -1, 300],
    ['a debounce that is not a number takes the settings', Number.NaN, 300],
    ['a debounce of its own', 50, 50],
  ])('%s', async (_case, debounceMs, waits) => {
    const w = world();
    const request = w.pipeline.requestDiagramRender({ code: FLOW, theme: 'default', debounceMs });
    if (waits > 0) {
      await vi.advanceTimersByTimeAsync(waits - 1);
      expect(w.calls).toEqual([]);
    }
    await vi.advanceTimersByTimeAsync(1);
    await expect(request.promise).resolves.toMatchObject({ source: 'webview' });
  });

  it('never draws a request cancelled during its debounce', async () => {
    const w = world();
    const request = w.pipeline.requestDiagramRender({ code: FLOW, theme: 'default', debounceMs: 300 });
    let settled = false;
    void request.promise.finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(100);
    request.cancel();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(w.calls).toEqual([]);
    expect(settled).toBe(false);
  });

  it('lets a request cancelled while drawing finish and store, and drops its outcome', async () => {
    const slow = gate();
    const w = world({ draw: async (id, text, theme) => (await slow.shut, drawing(id, text, theme)) });
    const request = w.pipeline.requestDiagramRender({ code: FLOW, theme: 'neutral', debounceMs: 0 });
    let settled = false;
    void request.promise.finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    await vi.waitFor(() => expect(w.calls).toContain('draw neutral'));
    request.cancel();
    slow.open();
    await vi.waitFor(() => expect(w.calls).toContain('put_cached_render mermaid neutral'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(settled).toBe(false);
  });

  it.each<[string, unknown, string]>([
    ['an error unchanged', new RangeError('范围错误'), '范围错误'],
    ['a text as an error', 'MMDC_TIMEOUT|慢', 'MMDC_TIMEOUT|慢'],
    ['anything else described', { code: 3 }, '图表渲染失败：{"code":3}'],
    ['an empty text described', '', '图表渲染失败：'],
  ])('fails a request with %s', async (_case, failure, message) => {
    // A library that cannot be loaded fails the drawing with whatever the load threw.
    const pipeline = createDiagramPipeline({
      settings: () => world().settings,
      host: {} as DiagramHost,
      desktop: () => false,
      mermaid: () => Promise.reject(failure),
    });
    const request = pipeline.requestDiagramRender({ code: FLOW, theme: 'default', debounceMs: 0 });
    const outcome = request.promise.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(0);
    const error = await outcome;
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(message);
    if (failure instanceof Error) expect(error).toBe(failure);
  });
});

describe('maintenance', () => {
  it('answers zeros and no mmdc in preview mode, without the host', async () => {
    const w = world({ desktop: false, sidecar: '/opt/mmdc' });
    const { pipeline } = w;
    expect(await pipeline.getRenderCacheSize()).toEqual({ entries: 0, bytes: 0 });
    expect(await pipeline.clearRenderCache()).toEqual({ entries: 0, bytes: 0 });
    expect(await pipeline.detectDiagramTools()).toEqual({ mmdc: null });
    const stop = await pipeline.onRenderCacheChanged(() => {});
    stop();
    expect(w.calls).toEqual([]);
  });

  it('asks the host in the desktop, with the configured sidecar', async () => {
    const w = world({ sidecar: ' /opt/mmdc ' });
    expect(await w.pipeline.getRenderCacheSize()).toEqual({ entries: 3, bytes: 300 });
    expect(await w.pipeline.clearRenderCache()).toEqual({ entries: 3, bytes: 300 });
    expect(await w.pipeline.detectDiagramTools()).toEqual({ mmdc: '/opt/mmdc' });
    w.settings.mermaidSidecarPath = '';
    expect(await w.pipeline.detectDiagramTools()).toEqual({ mmdc: '/usr/bin/mmdc' });
    const seen: RenderCacheStats[] = [];
    const stop = await w.pipeline.onRenderCacheChanged((stats) => seen.push(stats));
    w.listeners.forEach((listener) => listener({ entries: 1, bytes: 10 }));
    stop();
    w.listeners.forEach((listener) => listener({ entries: 2, bytes: 20 }));
    expect(seen).toEqual([{ entries: 1, bytes: 10 }]);
    expect(w.calls).toEqual(['detect_diagram_tools /opt/mmdc', 'detect_diagram_tools null', 'listen render-cache-changed']);
  });
});

describe('the Mermaid library in the page', () => {
  // The library lays most diagrams out with measurements the test DOM lacks; a pie chart needs none.
  const PIE = 'pie title 宠物\n  "猫" : 3\n  "狗" : 2\n';
  const styleOf = (svg: string) => /<style>([\s\S]*?)<\/style>/.exec(svg)![1].replaceAll(/qvm-mermaid-[\w-]+/g, 'ID');

  it('draws with the theme asked for, loaded with the first drawing', async () => {
    const { diagrams } = renderServices;
    const dark = await diagrams.renderDiagram(PIE, 'Dark');
    const plain = await diagrams.renderDiagram(PIE, 'sepia');
    expect(dark.source).toBe('webview');
    const id = /^<svg id="(qvm-mermaid-[^"]+)"/.exec(dark.svg)![1];
    expect(dark.svg).toContain(`<style>#${id}{`);
    expect(dark.svg).toContain('猫');
    expect(styleOf(dark.svg)).not.toBe(styleOf(plain.svg));
    expect(document.body.innerHTML).toBe('');
  });

  it('fails on a syntax error with the library\'s reason', async () => {
    const source = 'pie\n  "猫" 3';
    const failure = renderServices.diagrams.renderDiagram(source, 'default');
    await expect(failure).rejects.toThrow(new RegExp(`^Mermaid 语法错误（主题 default，代码指纹 ${codeFingerprint(source)}）：\\S`));
  });
});
