import { describe, expect, it } from 'vitest';
import type { ViewPosition } from '../editor/viewPosition';
import { LastSession } from './LastSession.svelte';
import { defaultSettings, type Settings } from './settingsRecord';

const VIEW: ViewPosition = { block: 40, offset: 12, cursorBlock: 41, cursorOffset: 3 };

function setUp(session: Partial<Settings['session']>, { lastDirectory = null as string | null, onDisk = [] as string[], opens = true } = {}) {
  const log: string[] = [];
  const value = { ...defaultSettings(), lastDirectory };
  value.session = { ...value.session, ...session };
  const document = {
    path: null as string | null,
    open: async (path: string) => {
      log.push(`open ${path}`);
      if (opens) document.path = path;
    },
  };
  const workspace = { folder: null as string | null, setFolder: async (folder: string) => void log.push(`folder ${folder}`) };
  const last = new LastSession({
    settings: {
      value,
      update: async (patch) => {
        log.push(`store ${JSON.stringify(patch.session)}`);
        Object.assign(value.session, patch.session);
      },
    },
    document,
    workspace,
    view: { viewPosition: () => VIEW, restoreView: (position) => void log.push(`view ${position.block}`) },
    exists: async (path) => onDisk.includes(path),
  });
  return { last, log, document, workspace, value };
}

describe('the last session', () => {
  const cases: [string, Partial<Settings['session']>, Parameters<typeof setUp>[1], string[], string | null][] = [
    ['folder and document at their position', { folder: '/w', document: '/w/a.md', view: VIEW }, { onDisk: ['/w', '/w/a.md'] }, ['folder /w', 'open /w/a.md', 'view 40'], '/w/a.md'],
    ['a document without a position', { folder: '/w', document: '/w/a.md' }, { onDisk: ['/w', '/w/a.md'] }, ['folder /w', 'open /w/a.md'], '/w/a.md'],
    ['a document that is gone: the folder only', { folder: '/w', document: '/w/gone.md', view: VIEW }, { onDisk: ['/w'] }, ['folder /w'], null],
    ['a folder that is gone: the document only', { folder: '/gone', document: '/w/a.md' }, { onDisk: ['/w/a.md'] }, ['open /w/a.md'], '/w/a.md'],
    ['no folder recorded: the folder last worked in', { document: null }, { lastDirectory: '/w', onDisk: ['/w'] }, ['folder /w'], null],
    ['a document that fails to open keeps no position', { document: '/w/a.md', view: VIEW }, { onDisk: ['/w/a.md'], opens: false }, ['open /w/a.md'], null],
    ['turned off', { restore: false, folder: '/w', document: '/w/a.md' }, { onDisk: ['/w', '/w/a.md'] }, [], null],
  ];

  it.each(cases)('restores %s', async (_name, session, options, expected, answer) => {
    const { last, log } = setUp(session, options);
    expect(await last.restore()).toBe(answer);
    expect(log).toEqual(expected);
  });

  it('remembers the folder, the document and the position as the window closes', async () => {
    const { last, document, workspace, value } = setUp({});
    document.path = '/w/a.md';
    workspace.folder = '/w';
    await last.remember();
    expect(value.session).toEqual({ restore: true, folder: '/w', document: '/w/a.md', view: VIEW });
    document.path = null;
    await last.remember();
    expect(value.session).toEqual({ restore: true, folder: '/w', document: null, view: null });
  });
});
