// Page entry: mounts the application root. The start-up sequence and the
// window frame are handed to the root here as they arrive.
import { exposeForAutomation } from './shell/automation';
import { getAppDirs } from './shell/commands';
import { isDesktop } from './shell/host';
import { mountApplication } from './shell/mount';

mountApplication(document, {
  // Settings live among the per-user folders, so where those folders are is
  // the first thing the page asks the host.
  start: async () => {
    if (isDesktop()) await getAppDirs().catch(() => null);
    return true;
  },
});

exposeForAutomation();
