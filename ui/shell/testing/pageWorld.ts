// The page's stores wired together as the app's service set-up wires them,
// over a fake host that keeps files in a map and records every call.
import { afterEach, beforeEach, vi } from 'vitest';
import type { CloseChoice } from '../CloseGuard.svelte';
import { DocumentSession } from '../DocumentSession.svelte';
import { GitStore, type GitStatus } from '../GitStore.svelte';
import { Notices } from '../Notices.svelte';
import { UnsavedJournal } from '../UnsavedJournal.svelte';
import { WindowTitle } from '../WindowTitle.svelte';
import { Workspace } from '../Workspace.svelte';
import { JournalFolder, type WindowJournalHost } from './journalFolder';
import { planOutsideMerge } from '../../codec/compare/outsideMerge';
import type { MergeChoice, OutsideMerge } from '../../editor/outsideMerge';

type Listener = (payload: { path: string }) => void;

export interface WorldSettings {
  lastDirectory: string | null;
  recentFiles: string[];
  autosave: { enabled: boolean; intervalMs: number };
  watchExternalChanges: boolean;
}

const running: (() => void)[] = [];

/** Stops the timers and effects of every world made so far. */
/** Fake timers at a fixed date for each test of the file, and every world stopped after it. */
export function useWorldClock(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-12-13T10:00:00Z'));
  });
  afterEach(() => {
    stopWorlds();
    vi.useRealTimers();
  });
}

function stopWorlds(): void {
  for (const stop of running.splice(0)) stop();
}

export function makeWorld(
  options: {
    desktop?: boolean;
    files?: Map<string, string>;
    journals?: JournalFolder;
    journalHost?: WindowJournalHost;
    /** The editor merges outside changes paragraph by paragraph, as the real one does block by block. */
    merges?: boolean;
  } = {},
) {
  const files = options.files ?? new Map<string, string>();
  const calls: string[] = [];
  const listeners = new Map<string, Listener>();
  const answers = {
    open: null as string | null,
    save: null as string | null,
    folder: null as string | null,
    /** The answer to the unsaved-edits dialog when the document would be replaced. */
    unsaved: 'discard' as CloseChoice,
    git: null as GitStatus | Error | string | null,
    writeGate: null as Promise<void> | null,
  };
  const isDesktop = () => options.desktop ?? true;
  const host = {
    isDesktop,
    readFile: async (path: string) => {
      calls.push(`read ${path}`);
      const text = files.get(path);
      if (text === undefined) throw `无法读取文件 ${path}: No such file or directory`;
      return text;
    },
    writeFile: async (path: string, content: string) => {
      calls.push(`write ${path}`);
      if (answers.writeGate) await answers.writeGate;
      if (path.startsWith('/readonly/')) throw `保存文件失败 ${path}: Permission denied`;
      files.set(path, content);
    },
    watchFile: async (path: string) => void calls.push(`watch ${path}`),
    unwatchFile: async (path: string) => void calls.push(`unwatch ${path}`),
    listen: async <T,>(event: string, handler: (payload: T) => void) => {
      listeners.set(event, handler as unknown as Listener);
      return () => listeners.delete(event);
    },
    openPicker: async () => answers.open,
    savePicker: async (opts: { defaultPath?: string }) => {
      calls.push(`save-picker ${opts.defaultPath}`);
      return answers.save;
    },
  };
  const gitHost = {
    isDesktop,
    isHidden: () => false,
    gitStatus: async (repoPath: string) => {
      calls.push(`git ${repoPath}`);
      if (answers.git instanceof Error || typeof answers.git === 'string') throw answers.git;
      return answers.git ?? { branch: 'main', upstream: null, ahead: 0, behind: 0, changes: [] };
    },
    gitDiff: async (repoPath: string, path: string, staged: boolean) => {
      calls.push(`diff ${repoPath} ${path} ${staged}`);
      if (typeof answers.git === 'string') throw answers.git;
      return `diff of ${path}`;
    },
    gitCommit: async (repoPath: string, message: string) => {
      calls.push(`commit ${repoPath} ${message}`);
      if (typeof answers.git === 'string') throw answers.git;
      return '[main 1a2b3c4] ' + message;
    },
    gitStage: async (repoPath: string, path: string) => void calls.push(`stage ${repoPath} ${path}`),
    gitUnstage: async (repoPath: string, path: string) => void calls.push(`unstage ${repoPath} ${path}`),
    gitStageAll: async (repoPath: string) => void calls.push(`stage-all ${repoPath}`),
  };
  let editorText = '';
  let pendingEdit: string | null = null;
  const editor = {
    hasEditor: () => true,
    setMarkdown: (text: string) => {
      editorText = text;
      pendingEdit = null;
    },
    getMarkdown: () => editorText,
    flush: () => {
      if (pendingEdit !== null) {
        const text = pendingEdit;
        pendingEdit = null;
        session.setMarkdown(text);
      }
    },
    mergeOutside: options.merges
      ? async (base: string, disk: string, choice: MergeChoice): Promise<OutsideMerge> => {
          const mine = editorText.split('\n\n');
          const theirs = disk.split('\n\n');
          const plan = planOutsideMerge(base.split('\n\n'), mine, { texts: theirs, blocks: theirs })!;
          if (choice === 'ask' && plan.conflicts.length > 0) return { kind: 'conflict', conflicts: plan.conflicts };
          for (const edit of [...plan.edits].reverse()) {
            if (!edit.conflict || choice === 'theirs') mine.splice(edit.from, edit.to - edit.from, ...edit.blocks);
          }
          editorText = mine.join('\n\n');
          return { kind: 'merged', markdown: editorText };
        }
      : undefined,
  };
  const value: WorldSettings = {
    lastDirectory: null,
    recentFiles: [],
    autosave: { enabled: true, intervalMs: 30000 },
    watchExternalChanges: true,
  };
  const settings = {
    value,
    update: async (patch: Partial<WorldSettings>) => void Object.assign(value, patch),
  };
  const notices = new Notices();
  const git: GitStore = new GitStore({
    host: gitHost,
    notices,
    repoPath: () => workspace.folder ?? session.directory,
  });
  const workspace = new Workspace({
    settings,
    notices,
    folderPicker: async () => answers.folder,
    folderChanged: (folder) => git.folderChanged(folder),
  });
  // What the session tells those who follow the text on disk.
  const diskTexts: string[] = [];
  const session: DocumentSession = new DocumentSession({
    host,
    editor,
    settings,
    notices,
    workspace,
    git,
    unsaved: {
      confirmReplace: async (next) => {
        calls.push(`ask-unsaved ${next.kind === 'open' ? next.path : 'new'}`);
        if (answers.unsaved === 'save') return (await session.save()) && !session.dirty;
        return answers.unsaved === 'discard';
      },
    },
    diskTexts: {
      taken: (path, text) => void diskTexts.push(`taken ${path} ${JSON.stringify(text)}`),
      written: (path, text, previousPath) => void diskTexts.push(`written ${path} ${JSON.stringify(text)} from ${previousPath}`),
    },
  });
  const title = new WindowTitle(session, {
    isDesktop,
    setWindowTitle: async (text: string) => void calls.push(`title ${text}`),
  });
  title.start();
  const journalFolder = options.journals ?? new JournalFolder();
  const journalHost = options.journalHost ?? journalFolder.hostFor(files);
  const journal = new UnsavedJournal(session, journalHost, notices);
  journal.start();
  running.push(() => {
    journal.stop();
    title.stop();
    session.stop();
    git.stop();
    notices.stop();
  });
  /** The user types: the editor holds the text, and reports it after its pause. */
  const type = (text: string, { reported = true } = {}) => {
    editorText = text;
    if (reported) session.setMarkdown(text);
    else pendingEdit = text;
  };
  const emit = (event: string, path: string) => listeners.get(event)?.({ path });
  return {
    session,
    notices,
    workspace,
    git,
    title,
    journal,
    journalFolder,
    journalHost,
    /** The window's process ends: the host's locks go with it. */
    die: () => {
      journal.stop();
      journalHost.die();
    },
    files,
    calls,
    diskTexts,
    answers,
    settings,
    type,
    emit,
    editorText: () => editorText,
  };
}
