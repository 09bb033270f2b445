// What the diagram pipeline reads from the settings record, read afresh at
// every use so a change in the settings dialog applies to the next render.
import { sidecarArg } from '../host/commands';
import type { DiagramSettings, MermaidTheme } from './diagramTypes';

export interface RenderSettings {
  debounceMs: number;
  timeoutMs: number;
}

export const FALLBACK_DEBOUNCE_MS = 400;
// Not the settings default (15000): the store always holds a timeout of at
// least a second, so this only covers a record that lacks one.
export const FALLBACK_TIMEOUT_MS = 10000;

const THEMES: readonly MermaidTheme[] = ['default', 'dark', 'neutral', 'forest'];

function positive(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;
}

/** The render group's debounce and timeout; a value that is not a finite number above 0 takes its fallback. */
export function readRenderSettings(settings: DiagramSettings): RenderSettings {
  const render = settings.render as Partial<DiagramSettings['render']> | undefined;
  return {
    debounceMs: positive(render?.debounceMs, FALLBACK_DEBOUNCE_MS),
    timeoutMs: positive(render?.timeoutMs, FALLBACK_TIMEOUT_MS),
  };
}

/** The sidecar path the user configured, trimmed; null when missing or blank. */
export function configuredSidecarPath(settings: DiagramSettings): string | null {
  return sidecarArg(settings.mermaidSidecarPath);
}

/** A theme name trimmed and lower-cased; anything but the four themes is `default`. */
export function normalizeMermaidTheme(name: string): MermaidTheme {
  const folded = String(name ?? '').trim().toLowerCase();
  return (THEMES as readonly string[]).includes(folded) ? (folded as MermaidTheme) : 'default';
}
