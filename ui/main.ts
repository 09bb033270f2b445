// Page entry: builds and starts the page's services, mounts the application
// root and runs the start-up chain.
import './styles/app.css';
import { exposeForAutomation } from './host/automation';
import { takeStartupFile } from './host/commands';
import { traceStartup } from './host/startupTrace';
import { createAppServices, startAppServices } from './shell/appServices';
import { mountApplication } from './shell/mount';
import { settingsStore } from './shell/SettingsStore.svelte';
import { runStartup } from './shell/startup';
import { installCloseGuard } from './shell/windowWiring';

// Imports are evaluated first: this is the moment the bundle has run.
traceStartup('page-modules-evaluated');
exposeForAutomation();

const services = createAppServices();
startAppServices(services);
mountApplication(document, {
  services,
  start: (isAlive) =>
    runStartup({
      loadSettings: () => settingsStore.load(),
      takeStartupFile,
      openFile: (path) => services.session.open(path),
      bindNewFile: (path) => services.session.bindNewFile(path),
      restoreLastSession: () => services.lastSession.restore(),
      newDocument: () => services.session.newDocument(),
      recoverUnsaved: (path) => services.journal.recover(path),
      followSession: () => void services.lastSession.follow(),
      notifyError: (text) => services.notices.error(text),
      installCloseGuard: () => void installCloseGuard(services).catch((error) => console.error(error)),
      isAlive,
    }),
});
traceStartup('page-mounted');
