import { describe, expect, it } from 'vitest';
import { describeError } from '../host/failures';
import { codeFingerprint } from './codeFingerprint';
import { configuredSidecarPath, normalizeMermaidTheme, readRenderSettings } from './diagramSettings';
import type { DiagramSettings } from './diagramTypes';

function settings(render: Partial<Record<'debounceMs' | 'timeoutMs', unknown>>, sidecar: string | null = null): DiagramSettings {
  return { render: { mermaidTheme: 'default', ...render }, mermaidSidecarPath: sidecar } as DiagramSettings;
}

describe('code fingerprint', () => {
  it.each([
    ['', '811c9dc5'],
    ['a', 'e40c292c'],
    ['foobar', 'bf9cf968'],
    ['graph TD\n  A-->B', 'e8ff644a'],
    // UTF-16 code units, a surrogate pair as two
    ['砚舟😀', '23a30be3'],
  ])('%j is %s', (source, fingerprint) => {
    expect(codeFingerprint(source)).toBe(fingerprint);
  });
});

describe('theme names', () => {
  it.each([
    ['dark', 'dark'],
    ['Forest ', 'forest'],
    [' NEUTRAL\n', 'neutral'],
    ['sepia', 'default'],
    ['', 'default'],
    ['base', 'default'],
  ])('%j draws as %s', (name, theme) => {
    expect(normalizeMermaidTheme(name)).toBe(theme);
  });
});

describe('render settings', () => {
  it.each([
    [{ debounceMs: 250, timeoutMs: 3000 }, { debounceMs: 250, timeoutMs: 3000 }],
    [{ debounceMs: 0, timeoutMs: 0 }, { debounceMs: 400, timeoutMs: 10000 }],
    [{ debounceMs: -5, timeoutMs: Number.POSITIVE_INFINITY }, { debounceMs: 400, timeoutMs: 10000 }],
    [{ debounceMs: Number.NaN, timeoutMs: '5000' }, { debounceMs: 400, timeoutMs: 10000 }],
    [{}, { debounceMs: 400, timeoutMs: 10000 }],
  ])('%j reads as %j', (render, expected) => {
    expect(readRenderSettings(settings(render))).toEqual(expected);
  });

  it.each([
    [null, null],
    ['', null],
    ['   ', null],
    [' /opt/mmdc/bin/mmdc \n', '/opt/mmdc/bin/mmdc'],
  ])('sidecar path %j is %j', (configured, path) => {
    expect(configuredSidecarPath(settings({}, configured))).toBe(path);
  });
});

describe('failure text', () => {
  const unnamed = new TypeError('');
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each([
    ['MMDC_TIMEOUT|mmdc 渲染超时', 'MMDC_TIMEOUT|mmdc 渲染超时'],
    [new Error('boom'), 'boom'],
    [unnamed, 'TypeError'],
    [{ code: 7 }, '{"code":7}'],
    [42, '42'],
    [null, 'null'],
    [undefined, 'undefined'],
    [cyclic, '[object Object]'],
  ])('%o reads %j', (failure, text) => {
    expect(describeError(failure)).toBe(text);
  });
});
