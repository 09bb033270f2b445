// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { MOUNT_MISSING, mountApplication } from './mount';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('mountApplication', () => {
  it('refuses a page without #app', () => {
    expect(() => mountApplication(document)).toThrow(MOUNT_MISSING);
    expect(MOUNT_MISSING).toBe('找不到挂载节点 #app');
  });

  it('shows the loading line with its dot until start-up is ready', async () => {
    document.body.innerHTML = '<div id="app"></div>';
    let finish: (ready: boolean) => void = () => {};
    const stop = mountApplication(document, { start: () => new Promise((resolve) => (finish = resolve)) });
    flushSync();
    const loading = document.querySelector('[data-testid="app-loading"]');
    expect(loading?.textContent?.trim()).toBe('正在加载…');
    expect(loading?.querySelector('.qv-loading__dot')).not.toBeNull();
    finish(true);
    await Promise.resolve();
    stop();
  });

  it('does not carry on start-up for a root that was taken down', async () => {
    document.body.innerHTML = '<div id="app"></div>';
    let alive: (() => boolean) | undefined;
    const stop = mountApplication(document, {
      start: async (isAlive) => {
        alive = isAlive;
        return true;
      },
    });
    flushSync();
    expect(alive?.()).toBe(true);
    stop();
    expect(alive?.()).toBe(false);
  });
});
