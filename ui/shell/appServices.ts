// The page's shared objects, wired to the host's commands and the window
// shell's services. Built once by the page entry; components reach them
// through the application context.
import { documentStats } from '../codec';
import { editorController } from '../editor/EditorController.svelte';
import type { AppServices } from './appContext';
import { CloseGuard } from './CloseGuard.svelte';
import * as commands from './commands';
import { DocumentSession, type SessionHost } from './DocumentSession.svelte';
import { isDesktop, listen } from './host';
import { settingsStore } from './SettingsStore.svelte';
import * as shell from './shellServices';
import { uiPanels } from './UiPanels.svelte';

export function pageSessionHost(): SessionHost {
  return {
    isDesktop,
    readFile: commands.readFile,
    writeFile: async (path, content) => void (await commands.writeFile(path, content)),
    watchFile: async (path) => void (await commands.watchFile(path)),
    unwatchFile: async (path) => void (await commands.unwatchFile(path)),
    gitStatus: commands.gitStatus,
    listen,
    openPicker: (options) => shell.openFileDialog(options),
    savePicker: (options) => shell.saveFileDialog(options),
    folderPicker: (options) => shell.pickFolder(options),
    confirm: (message) => shell.confirmDialog(message),
    setWindowTitle: (title) => shell.setWindowTitle(title),
    isHidden: () => typeof document !== 'undefined' && document.visibilityState === 'hidden',
  };
}

export function createAppServices(): AppServices {
  const controller = editorController;
  const session = new DocumentSession({
    host: pageSessionHost(),
    editor: {
      hasEditor: () => controller.editor !== null,
      setMarkdown: (text) => controller.setMarkdown(text),
      getMarkdown: () => controller.getMarkdown(),
      flush: () => controller.flushPendingChanges(),
    },
    settings: settingsStore,
  });
  return {
    session,
    controller,
    settings: settingsStore,
    panels: uiPanels,
    closeGuard: new CloseGuard(session),
    host: { getCacheSize: commands.getCacheSize, clearCache: commands.clearCache, listen },
    documentStats,
    openUrl: (href) => shell.openUrl(href),
  };
}
