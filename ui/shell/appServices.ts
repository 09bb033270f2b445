// The page's stores and services, wired to the host's commands and the
// window shell's services. Built and started once by the page entry;
// components reach them through the application context.
import { editorKeyBindings } from '../actions/action';
import type { ActionContext } from '../actions/actionContext';
import { PAGE_ACTIONS } from '../actions/pageActions';
import { CommittedComparer } from '../codec/committedComparer';
import { OutsideMergePlanner } from '../codec/outsideMergePlanner';
import { DocumentReformatter } from '../codec/documentReformatter';
import { DocumentCounter } from '../codec/documentCounter';
import { WorkerDocumentReader } from '../codec/documentReader';
import { DocumentWorkerLink } from '../codec/documentWorkerLink';
import { EditorController } from '../editor/EditorController.svelte';
import { editorEnvironment, type EditorPictureHost } from '../editor/environment';
import * as commands from '../host/commands';
import * as shell from '../host/shellServices';
import { isDesktop, listen } from '../host/transport';
import { mathBlockView, mathInlineView } from '../nodeviews/math/MathNodeView';
import { imageBlockView } from '../nodeviews/image/ImageNodeView';
import { imageInlineView } from '../nodeviews/image/ImageInlineView';
import { mermaidNodeViews } from '../nodeviews/mermaid/MermaidNodeView';
import { floatingToolbarFocus } from '../panels/floatingToolbar.svelte';
import { createDiagramPipeline, pageDiagramHost, renderServices } from '../render';
import type { AppServices } from './appContext';
import { ChangeMarkStore } from './ChangeMarkStore.svelte';
import { CloseGuard } from './CloseGuard.svelte';
import { ContextMenu } from './ContextMenu.svelte';
import { SpellChecking } from './SpellChecking.svelte';
import { DeleteIntentController } from './DeleteIntentController.svelte';
import { DocumentSession, type SessionHost } from './DocumentSession.svelte';
import { editorDocumentHtml } from './editorDocumentHtml';
import { Exporter, pageTheme } from './Exporter.svelte';
import { FileTree } from './FileTree.svelte';
import { FindBar } from './FindBar.svelte';
import { Reformatter } from './Reformatter.svelte';
import { GitPanelState } from './GitPanelState.svelte';
import { GitStore, type GitHost } from './GitStore.svelte';
import { resolveImageSrc } from './imageSrc';
import { LastSession } from './LastSession.svelte';
import { Lightbox } from './Lightbox.svelte';
import { Notices } from './Notices.svelte';
import { Outline } from './Outline.svelte';
import { RenderCacheStore } from './RenderCacheStore.svelte';
import { SettingsDialogState } from './SettingsDialogState.svelte';
import { settingsStore } from './SettingsStore.svelte';
import { UiPanels } from './UiPanels.svelte';
import { UnusedPictures } from './UnusedPictures';
import { sha256Hex, UnsavedJournal, type JournalHost } from './UnsavedJournal.svelte';
import { WindowTitle } from './WindowTitle.svelte';
import { Workspace } from './Workspace.svelte';

const isHidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden';

export function pageSessionHost(): SessionHost {
  return {
    isDesktop,
    readFile: commands.readFile,
    writeFile: async (path, content) => void (await commands.writeFile(path, content)),
    watchFile: async (path) => void (await commands.watchFile(path)),
    unwatchFile: async (path) => void (await commands.unwatchFile(path)),
    listen,
    openPicker: (options) => shell.openFileDialog(options),
    savePicker: (options) => shell.saveFileDialog(options),
  };
}

export function pageJournalHost(): JournalHost {
  return {
    writeJournal: async (id, path, baseHash, text) => void (await commands.writeJournal(id, path, baseHash, text)),
    removeJournal: async (id) => void (await commands.removeJournal(id)),
    listJournals: commands.listJournals,
    readJournal: commands.readJournal,
    takePageRecovery: commands.takePageRecovery,
    readFile: commands.readFile,
    fingerprint: sha256Hex,
  };
}

function pageGitHost(): GitHost {
  return {
    isDesktop,
    isHidden,
    gitStatus: commands.gitStatus,
    gitDiff: commands.gitDiff,
    gitCommit: commands.gitCommit,
    gitStage: commands.gitStage,
    gitUnstage: commands.gitUnstage,
    gitStageAll: commands.gitStageAll,
  };
}

/** Pictures go into the asset folder beside the open document, else beside the last folder used. */
function pagePictureHost(session: DocumentSession, settings: typeof settingsStore, notices: Notices): EditorPictureHost {
  return {
    isDesktop,
    assetTargets: () => ({
      projectDir: session.directory ?? settings.value.lastDirectory ?? null,
      // The command wrappers turn a blank name into "assets".
      assetDir: settings.value.imageAssetDir,
    }),
    saveImageBytes: (bytes, projectDir, extension, assetDir) =>
      commands.saveImageBytes(bytes, projectDir, assetDir, extension),
    copyImageToAssets: (source, projectDir, assetDir) => commands.copyImageToAssets(source, projectDir, assetDir),
    readClipboardImage: () => shell.readClipboardImage(),
    onFileDrop: (handler) => shell.onFileDrop(handler),
    report: (message) => notices.error(message),
  };
}

export function createAppServices(): AppServices {
  const settings = settingsStore;
  // Reading and counting share one worker: a count after a read parses nothing again.
  const documentWorker = new DocumentWorkerLink();
  documentWorker.warm();
  const reader = new WorkerDocumentReader(documentWorker);
  const controller = new EditorController(reader, new OutsideMergePlanner(documentWorker));
  const notices = new Notices();
  const panels = new UiPanels();
  const lightbox = new Lightbox();
  const contextMenu = new ContextMenu();
  const deleteIntent = new DeleteIntentController({ settings, editor: () => controller.editor });
  // The three stores follow one another: Git follows the folder and the
  // document, the session files recent files in the workspace.
  let workspace: Workspace | null = null;
  let session: DocumentSession | null = null;
  let closeGuard: CloseGuard | null = null;
  const tree = new FileTree({
    listDir: commands.listDir,
    notices,
    openFile: (path) => session?.open(path) ?? Promise.resolve(),
  });
  const git = new GitStore({
    host: pageGitHost(),
    notices,
    repoPath: () => workspace?.folder ?? session?.directory ?? null,
  });
  workspace = new Workspace({
    settings,
    notices,
    folderPicker: (options) => shell.pickFolder(options),
    folderChanged: async (folder) => {
      // The tree's first listing and the Git query run side by side.
      await Promise.all([tree.folderOpened(folder), git.folderChanged(folder)]);
    },
  });
  const unusedPictures = new UnusedPictures({
    host: {
      isDesktop,
      fileExists: commands.fileExists,
      findPictureReferences: commands.findPictureReferences,
      moveToTrash: shell.moveToTrash,
    },
    notices,
    settings,
    workspaceFolder: () => workspace?.folder ?? null,
    currentText: () => (controller.editor ? controller.getMarkdown() : (session?.markdown ?? '')),
  });
  session = new DocumentSession({
    host: pageSessionHost(),
    editor: {
      hasEditor: () => controller.editor !== null,
      setMarkdown: (text, place) => controller.setMarkdown(text, place),
      getMarkdown: () => controller.getMarkdown(),
      flush: () => controller.flushPendingChanges(),
      mergeOutside: (base, disk, choice, exact) => controller.mergeOutside(base, disk, choice, exact),
    },
    settings,
    notices,
    workspace,
    git,
    unsaved: { confirmReplace: (next) => closeGuard!.confirmReplace(next) },
    diskTexts: {
      taken: (path, text) => unusedPictures.taken(path, text),
      written: (path, text, previousPath) => void unusedPictures.written(path, text, previousPath),
    },
  });
  const journal = new UnsavedJournal(session, pageJournalHost(), notices);
  closeGuard = new CloseGuard(session, () => journal.discard());
  // The editor's nodes and their views draw with the same renderers; diagrams
  // with the settings of the moment.
  const diagrams = createDiagramPipeline({ settings: () => settings.value, host: pageDiagramHost, desktop: isDesktop });
  const render = { ...renderServices, diagrams };
  const find = new FindBar(controller, notices);
  const reformat = new Reformatter(controller, new DocumentReformatter(documentWorker), notices);
  const actionContext: ActionContext = {
    controller,
    find,
    reformat,
    session,
    workspace,
    panels,
    settings,
    notices,
    floatingToolbars: floatingToolbarFocus(() => (typeof document === 'undefined' ? null : document)),
    pictures: {
      pickFile: (options) => shell.openFileDialog(options),
      copyImageToAssets: (source, projectDir, assetDir) => commands.copyImageToAssets(source, projectDir, assetDir),
    },
  };
  const openSession = session;
  const renderCache = new RenderCacheStore({ getCacheSize: commands.getCacheSize, clearCache: commands.clearCache, listen }, notices);
  const exporter = new Exporter({
    host: {
      exportHtml: commands.exportHtml,
      exportPdf: commands.exportPdf,
      savePicker: (options) => shell.saveFileDialog(options),
      writeClipboardText: (text) => shell.writeClipboardText(text),
    },
    notices,
    document: openSession,
    lastDirectory: () => settings.value.lastDirectory ?? null,
    exportDirectory: () => settings.value.export.lastDirectory ?? null,
    flushEditor: () => controller.flushPendingChanges(),
    editorHtml: () => editorDocumentHtml(controller),
    theme: () => pageTheme(typeof document === 'undefined' ? null : document.documentElement),
    // The composition, and the renderers it loads, arrive with the first export.
    compose: async (body, options) => {
      const { composeExportHtml } = await import('../render/export/composeExportHtml');
      return composeExportHtml(body, options, { diagrams });
    },
  });
  const imageUrl = (src: string) => resolveImageSrc(src, openSession.directory);
  return {
    session,
    notices,
    workspace,
    git,
    tree,
    outline: new Outline(controller),
    changeMarks: new ChangeMarkStore({
      editor: controller,
      comparer: new CommittedComparer(documentWorker),
      headText: commands.gitHeadText,
      document: session,
      git,
    }),
    gitPanel: new GitPanelState(git, notices),
    exporter,
    find,
    reformat,
    title: new WindowTitle(session, { isDesktop, setWindowTitle: (title) => shell.setWindowTitle(title) }),
    lastSession: new LastSession({
      settings,
      document: session,
      workspace,
      view: controller,
      exists: (path) => (isDesktop() ? commands.fileExists(path) : Promise.resolve(false)),
    }),
    controller,
    settings,
    panels,
    lightbox,
    contextMenu,
    deleteIntent,
    closeGuard,
    journal,
    renderCache,
    spellChecking: new SpellChecking({ settings, apply: shell.setSpellChecking, console }),
    settingsDialog: new SettingsDialogState({
      settings,
      session,
      notices,
      cache: renderCache,
      host: {
        detectDiagramTools: commands.detectDiagramTools,
        openFileDialog: shell.openFileDialog,
        pickFolder: shell.pickFolder,
        appVersion: shell.appVersion,
        webEngine: shell.webEngine,
      },
      console,
    }),
    actions: PAGE_ACTIONS,
    actionContext,
    editorEnvironment: editorEnvironment({
      settings,
      panels: {
        openLinkDialog: (initial) => panels.openLinkDialog(initial),
        openImage: (src, alt) => lightbox.open(src, alt),
        showCommittedBlock: (view) => panels.showCommittedBlock(view),
      },
      pictures: pagePictureHost(session, settings, notices),
      host: { openUrl: (href) => shell.openUrl(href) },
      menu: {
        open: (x, y, items) => contextMenu.open(x, y, items),
        update: (shown, items) => contextMenu.update(shown, items),
        readClipboardText: () => shell.readClipboardText(),
        writeClipboardText: (text) => shell.writeClipboardText(text),
        reportError: (message) => notices.error(message),
      },
      spelling: { lookUp: (word) => shell.spellingSuggestions(word) },
      documentFolder: () => openSession.directory,
      render,
      keyBindings: editorKeyBindings(PAGE_ACTIONS, actionContext),
      nodeViews: {
        mathInline: mathInlineView,
        mathBlock: mathBlockView,
        ...mermaidNodeViews(render, settings),
        image: imageBlockView({ imageUrl, openImage: (src, alt) => lightbox.open(src, alt) }),
        imageInline: imageInlineView(imageUrl),
      },
      deleteIntent: deleteIntent.host(),
    }),
    counter: new DocumentCounter(documentWorker),
  };
}

/** Starts what runs for the life of the page: autosave, the file events, the window title. Answers the stop. */
export function startAppServices(services: AppServices): () => void {
  services.session.start();
  services.title.start();
  const stopChangeMarks = services.changeMarks.start();
  const stopSpellChecking = services.spellChecking.start();
  // Preview mode has no journal: the page keeps nothing outside the browser.
  if (isDesktop()) services.journal.start();
  return () => {
    stopChangeMarks();
    stopSpellChecking();
    services.journal.stop();
    services.session.stop();
    services.title.stop();
    services.git.stop();
    services.notices.stop();
    services.deleteIntent.stop();
    services.counter.dispose();
  };
}
