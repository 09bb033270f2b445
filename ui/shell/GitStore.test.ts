import { describe, expect, it, vi } from 'vitest';
import { makeWorld, useWorldClock } from './testing/pageWorld';

useWorldClock();

describe('GitStore', () => {
  it('treats a folder outside any repository as no failure and stops polling', async () => {
    const w = makeWorld();
    w.answers.git = 'NOT_A_REPO|/x 不在 Git 仓库内（请选择仓库目录，或先执行 git init）';
    await w.workspace.setFolder('/x');
    expect(w.git.available).toBe(false);
    expect(w.git.error).toBeNull();
    expect(w.git.polling).toBe(false);
    expect(w.notices.current).toBeNull();
    w.answers.git = 'git: command not found';
    await w.git.refresh();
    expect(w.git.error).toBe('未找到 git 命令，请先安装 Git 并加入 PATH');
    expect(w.notices.current?.kind).toBe('error');
  });

  it('prefers the open folder over the file directory for Git', async () => {
    const w = makeWorld();
    await w.workspace.setFolder('/repo');
    w.files.set('/elsewhere/a.md', 'a');
    await w.session.open('/elsewhere/a.md');
    expect(w.git.repoPath).toBe('/repo');
    expect(w.calls.filter((c) => c.startsWith('git'))).toEqual(['git /repo', 'git /repo']);
  });

  it('polls quietly every 1.5 s once a status arrived, and a new document without a folder stops it', async () => {
    const w = makeWorld();
    w.files.set('/r/a.md', 'a');
    await w.session.open('/r/a.md');
    await vi.advanceTimersByTimeAsync(3000);
    expect(w.calls.filter((c) => c === 'git /r')).toHaveLength(3);
    w.session.newDocument();
    expect(w.git.polling).toBe(false);
    expect(w.git.status).toBeNull();
  });

  it('diffs and commits in the repository, and reports failures as the user message', async () => {
    const w = makeWorld();
    await w.workspace.setFolder('/repo');
    expect(await w.git.diff('a.md', true)).toBe('diff of a.md');
    expect(await w.git.commit('写作')).toBe('[main 1a2b3c4] 写作');
    expect(w.calls).toEqual(expect.arrayContaining(['diff /repo a.md true', 'commit /repo 写作']));
    w.answers.git = 'NOTHING_TO_COMMIT|nothing to commit, working tree clean';
    await expect(w.git.commit('again')).rejects.toBe('没有可提交的改动');
  });
});
