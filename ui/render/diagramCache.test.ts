// @vitest-environment jsdom
// The pipeline through the page's own transport to a real host: its render
// cache on disk, its sidecar runs, its events.
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { connectBridge, type PageBridge } from '../host/testing/bridgeProcess';
import { isDesktop } from '../host/transport';
import { createDiagramPipeline, pageDiagramHost } from './diagramPipeline';
import type { DiagramSettings, RenderCacheStats } from './diagramTypes';

const PIE = 'pie title 宠物\n  "猫" : 3\n  "狗" : 2\n';
const withoutIds = (svg: string) => svg.replaceAll(/qvm-mermaid-\d+-[0-9a-z]+/g, 'ID');

let folder: string;
let bridge: PageBridge;
let warnings: string[];
const settings: DiagramSettings = {
  render: { mermaidTheme: 'default', debounceMs: 400, timeoutMs: 15000 },
  mermaidSidecarPath: null,
};

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'qv-diagram-cache-'));
  bridge = connectBridge({ XDG_CACHE_HOME: join(folder, 'cache'), PATH: '/usr/bin:/bin' });
  settings.mermaidSidecarPath = null;
  warnings = [];
  vi.spyOn(console, 'warn').mockImplementation((message: unknown) => void warnings.push(String(message)));
});

afterEach(async () => {
  vi.restoreAllMocks();
  await bridge.stop();
  rmSync(folder, { recursive: true, force: true });
});

function pagePipeline() {
  expect(isDesktop()).toBe(true);
  return createDiagramPipeline({ settings: () => settings, host: pageDiagramHost, desktop: isDesktop });
}

describe('diagrams and the host\'s render cache', () => {
  it('draws once, then shows the stored drawing under new ids; clearing draws again', async () => {
    const pipeline = pagePipeline();
    const announced: RenderCacheStats[] = [];
    const stop = await pipeline.onRenderCacheChanged((stats) => announced.push(stats));

    const drawn = await pipeline.renderDiagram(PIE, 'dark');
    const shown = await pipeline.renderDiagram(PIE, ' Dark');
    expect([drawn.source, shown.source, shown.cached]).toEqual(['webview', 'cache', true]);
    expect(shown.svg).not.toBe(drawn.svg);
    expect(withoutIds(shown.svg)).toBe(withoutIds(drawn.svg));

    const size = await pipeline.getRenderCacheSize();
    expect(size.entries).toBe(1);
    await vi.waitFor(() => expect(announced).toEqual([size]));

    await pipeline.clearRenderCache();
    expect(await pipeline.getRenderCacheSize()).toEqual({ entries: 0, bytes: 0 });
    stop();
    expect((await pipeline.renderDiagram(PIE, 'dark')).source).toBe('webview');
    expect(warnings).toEqual([]);
  });

  it('draws with the configured sidecar, and the host caches what it drew', async () => {
    const sidecar = join(folder, 'mmdc');
    writeFileSync(sidecar, '#!/bin/sh\ncat >/dev/null\nprintf \'note\\n<svg id="m"><g id="n"/><path marker-end="url(#n)"/></svg>\\n\'\n');
    chmodSync(sidecar, 0o755);
    settings.mermaidSidecarPath = ` ${sidecar} `;
    const pipeline = pagePipeline();

    const drawn = await pipeline.renderDiagram(PIE, 'forest');
    expect([drawn.source, drawn.cached]).toEqual(['mmdc', false]);
    expect(withoutIds(drawn.svg)).toBe('<svg id="ID"><g id="ID-n"></g><path marker-end="url(#ID-n)"></path></svg>');
    expect((await pipeline.renderDiagram(PIE, 'forest')).source).toBe('cache');
    expect(await pipeline.detectDiagramTools()).toEqual({ mmdc: sidecar });
  });

  it.each([
    ['a sidecar path that names nothing', (dir: string) => join(dir, 'missing-mmdc'), 'MMDC_UNAVAILABLE|设置里的 mmdc 路径不可用：'],
    ['a sidecar that prints nothing', (dir: string) => script(dir, 'cat >/dev/null\n'), 'mmdc 没有输出 SVG: 标准输出为空'],
  ])('falls back to drawing in the page with %s, and stores that drawing', async (_case, makeSidecar, reason) => {
    settings.mermaidSidecarPath = makeSidecar(folder);
    const pipeline = pagePipeline();
    const drawn = await pipeline.renderDiagram(PIE, 'neutral');
    expect(drawn.source).toBe('webview');
    expect(warnings).toEqual([
      expect.stringMatching(new RegExp(`^\\[quirevale\\] mmdc 渲染失败，回退到 webview 渲染：.*${escape(reason)}.*（主题 neutral，代码指纹 [0-9a-f]{8}）$`)),
    ]);
    expect((await pipeline.renderDiagram(PIE, 'neutral')).source).toBe('cache');
  });
});

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function script(dir: string, body: string): string {
  const path = join(dir, 'mmdc-script');
  writeFileSync(path, `#!/bin/sh\n${body}`);
  chmodSync(path, 0o755);
  return path;
}
