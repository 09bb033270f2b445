import { describe, expect, it } from 'vitest';
import type { GitChange, GitStatus } from '../host/commands';
import { changeLetter, diffRows } from './gitChanges';
import { GitPanelState, NO_DIFF_CONTENT, type PanelGit } from './GitPanelState.svelte';

describe('change letters', () => {
  it.each([
    ['??', '新'],
    ['M', '改'],
    [' A', '加'],
    ['D', '删'],
    ['U', '冲'],
    ['R', '改'],
    ['C', '复'],
    ['X', '±'],
  ])('%j shows %s', (status, letter) => expect(changeLetter(status)).toBe(letter));
});

describe('diff rows', () => {
  const lines = (count: number) => Array.from({ length: count }, (_, i) => `+line ${i}`).join('\n') + '\n';

  it.each([
    [2500, 2000, true],
    [2000, 2000, false],
  ])('a diff of %d lines shows %d, cut: %s', (count, shown, cut) => {
    const rows = diffRows(lines(count));
    expect(rows.rows).toHaveLength(shown);
    expect(rows.cut).toBe(cut);
  });

  it('colours each line by its start and keeps empty lines one space high', () => {
    expect(diffRows('--- a/x\n+++ b/x\n@@ -1 +1 @@\n-old\n+new\n\n same\n').rows).toEqual([
      { text: '--- a/x', kind: 'file' },
      { text: '+++ b/x', kind: 'file' },
      { text: '@@ -1 +1 @@', kind: 'hunk' },
      { text: '-old', kind: 'removed' },
      { text: '+new', kind: 'added' },
      { text: ' ', kind: 'plain' },
      { text: ' same', kind: 'plain' },
    ]);
  });
});

/** A repository the panel talks to: changes move between the sides as staged. */
function repository(changes: GitChange[]) {
  const calls: string[] = [];
  const notices: string[] = [];
  const answers: { diff?: (path: string) => Promise<string>; commit?: () => Promise<string> } = {};
  const git = {
    repoPath: '/repo' as string | null,
    status: { branch: 'main', upstream: null, ahead: 0, behind: 0, changes } as GitStatus | null,
    error: null as string | null,
    refresh: async (quiet?: boolean) => void calls.push(`refresh ${quiet ? 'quiet' : 'loud'}`),
    diff: (path: string, staged: boolean) => {
      calls.push(`diff ${path} ${staged}`);
      return answers.diff ? answers.diff(path) : Promise.resolve(`diff of ${path}`);
    },
    commit: async (message: string) => {
      calls.push(`commit ${message}`);
      return answers.commit ? answers.commit() : 'abc1234 ' + message;
    },
    stage: async (path: string) => {
      calls.push(`stage ${path}`);
      git.status!.changes = git.status!.changes.map((c) => (c.path === path ? { ...c, staged: true } : c));
    },
    unstage: async (path: string) => void calls.push(`unstage ${path}`),
    stageAll: async () => void calls.push('stage-all'),
  } satisfies PanelGit;
  const panel = new GitPanelState(git, {
    info: (text) => notices.push(`info ${text}`),
    error: (text) => notices.push(`error ${text}`),
  });
  return { git, panel, calls, notices, answers };
}

const change = (path: string, staged = false, status = 'M'): GitChange => ({ path, status, staged });

describe('the Git panel', () => {
  it('shows the diff of the selected change, and a blank diff as having no content', async () => {
    const { panel, answers } = repository([change('a.md'), change('b.md')]);
    await panel.select(change('a.md'));
    expect(panel.diff).toBe('diff of a.md');
    answers.diff = async () => '  \n';
    await panel.select(change('b.md'));
    expect(panel.diff).toBe(NO_DIFF_CONTENT);
    expect(panel.selection).toEqual({ path: 'b.md', staged: false });
  });

  it('shows a failed diff as an error, and the later of two selections wins', async () => {
    const { panel, answers } = repository([change('a.md'), change('b.md')]);
    let release: (text: string) => void = () => {};
    answers.diff = (path) => (path === 'a.md' ? new Promise((resolve) => (release = resolve)) : Promise.reject('没有可提交的改动'));
    const first = panel.select(change('a.md'));
    await panel.select(change('b.md'));
    release('late diff of a.md');
    await first;
    expect(panel.diff).toBe('');
    expect(panel.diffError).toBe('没有可提交的改动');
    expect(panel.diffLoading).toBe(false);
  });

  it('lets go of a selection the refreshed status no longer holds', async () => {
    const { git, panel, calls } = repository([change('a.md')]);
    await panel.select(change('a.md'));
    git.status!.changes = [];
    await panel.refresh();
    expect(calls).toContain('refresh loud');
    expect(panel.selection).toBeNull();
    expect(panel.diff).toBe('');
  });

  it('commits the trimmed message, empties it and refreshes loudly', async () => {
    const { panel, calls, notices } = repository([change('a.md', true)]);
    panel.message = '   ';
    expect(panel.canCommit).toBe(false);
    panel.message = '  Title\n\nbody  ';
    await panel.commit();
    expect(calls).toEqual(['commit Title\n\nbody', 'refresh loud']);
    expect(panel.message).toBe('');
    expect(notices).toEqual(['info 提交成功：abc1234 Title\n\nbody']);
  });

  it('keeps the message and shows the failure when the commit fails', async () => {
    const { panel, answers } = repository([change('a.md')]);
    answers.commit = () => Promise.reject('没有可提交的改动');
    panel.message = 'Try';
    await panel.commit();
    expect(panel.commitError).toBe('没有可提交的改动');
    expect(panel.message).toBe('Try');
    expect(panel.committing).toBe(false);
  });

  it('stages the selected change and follows it to the staged side', async () => {
    const { panel, calls } = repository([change('a.md')]);
    await panel.select(change('a.md'));
    await panel.toggleStaged(change('a.md'));
    expect(calls).toEqual(['diff a.md false', 'stage a.md', 'diff a.md true']);
    expect(panel.selection).toEqual({ path: 'a.md', staged: true });
  });
});
