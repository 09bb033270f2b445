// Page entry: mounts the application root and runs the start-up chain.
import './styles/app.css';
import { createAppServices } from './shell/appServices';
import { exposeForAutomation } from './shell/automation';
import { takeStartupFile } from './shell/commands';
import { mountApplication } from './shell/mount';
import { settingsStore } from './shell/SettingsStore.svelte';
import { runStartup } from './shell/startup';
import { installCloseGuard } from './shell/windowWiring';

exposeForAutomation();

const services = createAppServices();
mountApplication(document, {
  services,
  start: (isAlive) =>
    runStartup({
      loadSettings: () => settingsStore.load(),
      takeStartupFile,
      openFile: (path) => services.session.open(path),
      newDocument: () => services.session.newDocument(),
      notifyError: (text) => services.session.emitNotice('error', text),
      installCloseGuard: () => void installCloseGuard(services).catch((error) => console.error(error)),
      isAlive,
    }),
});
