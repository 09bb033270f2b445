// Mounting the application root into the page's one #app element.
import { mount, unmount } from 'svelte';
import type { AppServices } from './appContext';
import App from './App.svelte';

export const MOUNT_MISSING = '找不到挂载节点 #app';

export interface MountOptions {
  start?: (isAlive: () => boolean) => Promise<boolean>;
  services?: AppServices;
}

/** Mounts the root into #app; throws "找不到挂载节点 #app" when it is missing. */
export function mountApplication(doc: Document, options: MountOptions = {}): () => void {
  const target = doc.getElementById('app');
  if (!target) throw new Error(MOUNT_MISSING);
  const app = mount(App, { target, props: options });
  return () => {
    void unmount(app);
  };
}
