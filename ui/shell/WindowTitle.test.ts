// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { makeWorld, useWorldClock } from './testing/pageWorld';

useWorldClock();

describe('WindowTitle', () => {
  it('marks the title dirty with the first edit and clears it with the save', async () => {
    const w = makeWorld();
    w.files.set('/n/a.b.md', 'x');
    await w.session.open('/n/a.b.md');
    w.type('y');
    flushSync();
    expect(w.calls).toContain('title ● a.b — Quirevale / 砚舟');
    await w.session.save();
    flushSync();
    expect(w.calls.at(-1)).toBe('title a.b — Quirevale / 砚舟');
  });

  it('sends a title only when its text changes', () => {
    const w = makeWorld();
    flushSync();
    w.type('one');
    flushSync();
    w.type('two');
    flushSync();
    expect(w.calls.filter((call) => call.startsWith('title'))).toEqual([
      'title 未命名文档 — Quirevale / 砚舟',
      'title ● 未命名文档 — Quirevale / 砚舟',
    ]);
  });
});
