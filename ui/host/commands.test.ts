import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as commands from './commands';
import { HOST_COMMANDS } from './commands';
import { recordingHandler } from './testing/recordingHandler';
import { invoke, isDesktop, listen, localFileUrl } from './transport';

interface DescribedCommand {
  name: string;
  args: { key: string; type: string }[];
}

/** The host's own table, from the bridge program the build left beside the page. */
function describeHostCommands(): DescribedCommand[] {
  const bridge = process.env.QUIREVALE_BRIDGE ?? resolve(import.meta.dirname, '../../build/quirevale-bridge');
  if (!existsSync(bridge)) throw new Error(`${bridge} is missing: build the host first (scripts/setup.sh)`);
  return JSON.parse(execFileSync(bridge, ['--describe'], { encoding: 'utf8' })).commands;
}

interface Sent {
  cmd: string;
  args: Record<string, unknown>;
}

function installHost(answer: (sent: Sent) => unknown = () => ({ ok: true, value: null })): Sent[] {
  const { handler, sent } = recordingHandler(answer);
  (globalThis as Record<string, unknown>).window = { webkit: { messageHandlers: { quirevale: handler } } };
  return sent;
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

describe('desktop mode wrappers', () => {
  let sent: Sent[];
  beforeEach(() => {
    sent = installHost();
  });

  const bytes = new Uint8Array([0, 127, 255]);
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ['getAppDirs', () => commands.getAppDirs(), 'get_app_dirs', {}],
    ['takeStartupFile', () => commands.takeStartupFile(), 'take_startup_file', {}],
    ['readFile', () => commands.readFile('/a.md'), 'read_file', { path: '/a.md' }],
    ['writeFile', () => commands.writeFile('/a.md', 'x'), 'write_file', { path: '/a.md', content: 'x' }],
    ['listDir', () => commands.listDir('/d'), 'list_dir', { path: '/d' }],
    ['createDir', () => commands.createDir('/d'), 'create_dir', { path: '/d' }],
    ['fileExists', () => commands.fileExists('/f'), 'file_exists', { path: '/f' }],
    [
      'saveImageBytes with a blank asset folder',
      () => commands.saveImageBytes(bytes, '/p', '   ', 'png'),
      'save_image_bytes',
      { data: [0, 127, 255], projectDir: '/p', assetDirName: 'assets', extension: 'png' },
    ],
    [
      'saveImageBytes with a padded asset folder',
      () => commands.saveImageBytes(bytes.buffer, '/p', '  img ', 'jpg'),
      'save_image_bytes',
      { data: [0, 127, 255], projectDir: '/p', assetDirName: 'img', extension: 'jpg' },
    ],
    [
      'copyImageToAssets',
      () => commands.copyImageToAssets('/s.png', '/p', null),
      'copy_image_to_assets',
      { source: '/s.png', projectDir: '/p', assetDirName: 'assets' },
    ],
    ['imageDimensions', () => commands.imageDimensions('/i.png'), 'image_dimensions', { path: '/i.png' }],
    [
      'findPictureReferences',
      () => commands.findPictureReferences('/d', ['a.png', 'my b.png']),
      'find_picture_references',
      { folder: '/d', names: 'a.png/my b.png' },
    ],
    ['watchFile', () => commands.watchFile('/a.md'), 'watch_file', { path: '/a.md' }],
    ['unwatchFile', () => commands.unwatchFile('/a.md'), 'unwatch_file', { path: '/a.md' }],
    ['gitStatus', () => commands.gitStatus('/r'), 'git_status', { repoPath: '/r' }],
    ['gitDiff', () => commands.gitDiff('/r', 'a.md', true), 'git_diff', { repoPath: '/r', path: 'a.md', staged: true }],
    ['gitCommit', () => commands.gitCommit('/r', 'm'), 'git_commit', { repoPath: '/r', message: 'm' }],
    ['gitStage', () => commands.gitStage('/r', 'a b.md'), 'git_stage', { repoPath: '/r', path: 'a b.md' }],
    ['gitUnstage', () => commands.gitUnstage('/r', '-a.md'), 'git_unstage', { repoPath: '/r', path: '-a.md' }],
    ['gitStageAll', () => commands.gitStageAll('/r'), 'git_stage_all', { repoPath: '/r' }],
    ['gitHeadText', () => commands.gitHeadText('/r', '/r/a.md'), 'git_head_text', { repoPath: '/r', path: '/r/a.md' }],
    ['detectDiagramTools blank', () => commands.detectDiagramTools('  '), 'detect_diagram_tools', { sidecar: null }],
    [
      'detectDiagramTools padded',
      () => commands.detectDiagramTools(' /bin/mmdc '),
      'detect_diagram_tools',
      { sidecar: '/bin/mmdc' },
    ],
    [
      'renderMermaid',
      () => commands.renderMermaid('graph TD', 'dark', undefined),
      'render_mermaid',
      { code: 'graph TD', theme: 'dark', sidecar: null },
    ],
    [
      'getCachedRender',
      () => commands.getCachedRender('mermaid', 'c', 't'),
      'get_cached_render',
      { kind: 'mermaid', code: 'c', theme: 't' },
    ],
    [
      'putCachedRender',
      () => commands.putCachedRender('mermaid', 'c', 't', '<svg/>'),
      'put_cached_render',
      { kind: 'mermaid', code: 'c', theme: 't', svg: '<svg/>' },
    ],
    ['getCacheSize', () => commands.getCacheSize(), 'get_cache_size', {}],
    ['clearCache', () => commands.clearCache(), 'clear_cache', {}],
    ['exportHtml', () => commands.exportHtml('<p/>', '/o.html'), 'export_html', { html: '<p/>', outputPath: '/o.html' }],
    ['exportPdf', () => commands.exportPdf('<p/>', '/o.pdf'), 'export_pdf', { html: '<p/>', outputPath: '/o.pdf' }],
    [
      'writeJournal',
      () => commands.writeJournal('0123456789abcdef0123456789abcdef', null, null, '草稿'),
      'write_journal',
      { id: '0123456789abcdef0123456789abcdef', path: null, baseHash: null, text: '草稿' },
    ],
    ['removeJournal', () => commands.removeJournal('0123456789abcdef0123456789abcdef'), 'remove_journal', { id: '0123456789abcdef0123456789abcdef' }],
    ['listJournals', () => commands.listJournals(), 'list_journals', {}],
    ['readJournal', () => commands.readJournal('0123456789abcdef0123456789abcdef'), 'read_journal', { id: '0123456789abcdef0123456789abcdef' }],
    ['takePageRecovery', () => commands.takePageRecovery(), 'take_page_recovery', {}],
  ];

  it.each(cases)('%s sends exactly its keys', async (_name, call, cmd, args) => {
    await call();
    expect(sent).toEqual([{ cmd, args }]);
    expect(Object.keys(args)).toEqual([...HOST_COMMANDS[cmd as keyof typeof HOST_COMMANDS]]);
  });

  it('covers every command of the bridge once', () => {
    const names = new Set(cases.map(([, , cmd]) => cmd));
    expect(names).toEqual(new Set(Object.keys(HOST_COMMANDS)));
  });

  it('agrees with the command table the host describes: names and argument keys in order', () => {
    const described = describeHostCommands();
    expect(Object.keys(HOST_COMMANDS)).toEqual(described.map((command) => command.name));
    for (const command of described)
      expect([...HOST_COMMANDS[command.name as keyof typeof HOST_COMMANDS]], command.name).toEqual(
        command.args.map((arg) => arg.key),
      );
  });

  it('returns the host value unchanged and rejects with the host message', async () => {
    installHost((m) =>
      m.cmd === 'read_file' ? { ok: true, value: '# 标题\r\n' } : { ok: false, error: 'NOT_A_REPO|/r 不在 Git 仓库内' },
    );
    await expect(commands.readFile('/a.md')).resolves.toBe('# 标题\r\n');
    await expect(commands.gitStatus('/r')).rejects.toBe('NOT_A_REPO|/r 不在 Git 仓库内');
  });

  it('turns a transport failure into a message string', async () => {
    (globalThis as Record<string, unknown>).window = {
      webkit: { messageHandlers: { quirevale: { postMessage: async () => Promise.reject(new Error('gone')) } } },
    };
    await expect(invoke('read_file', { path: '/a' })).rejects.toBe('gone');
  });
});

describe('preview mode', () => {
  const refusal = (action: string) => `浏览器环境无法${action}，请在 Quirevale 桌面应用中使用`;
  const imageRefusal = '图片落盘需要在 Quirevale 桌面应用中运行，当前浏览器环境不支持写入本地文件';

  const refused: [string, () => Promise<unknown>, string][] = [
    ['getAppDirs', () => commands.getAppDirs(), refusal('读取应用目录')],
    ['readFile', () => commands.readFile('/a'), refusal('读取本地文件')],
    ['writeFile', () => commands.writeFile('/a', ''), refusal('写入本地文件')],
    ['listDir', () => commands.listDir('/d'), refusal('列出目录内容')],
    ['watchFile', () => commands.watchFile('/a'), refusal('监听文件变化')],
    ['unwatchFile', () => commands.unwatchFile('/a'), refusal('取消监听文件变化')],
    ['gitStatus', () => commands.gitStatus('/r'), refusal('读取 Git 状态')],
    ['gitCommit', () => commands.gitCommit('/r', 'm'), refusal('执行 Git 提交')],
    ['gitStage', () => commands.gitStage('/r', 'a.md'), refusal('暂存 Git 改动')],
    ['gitHeadText', () => commands.gitHeadText('/r', 'a.md'), refusal('读取已提交的文件')],
    ['gitDiff', () => commands.gitDiff('/r', 'a', false), refusal('读取 Git 差异')],
    ['exportHtml', () => commands.exportHtml('', '/o'), refusal('导出 HTML')],
    ['exportPdf', () => commands.exportPdf('', '/o'), refusal('导出 PDF')],
    ['createDir', () => commands.createDir('/d'), refusal('创建目录')],
    ['fileExists', () => commands.fileExists('/f'), refusal('检查文件是否存在')],
    ['renderMermaid', () => commands.renderMermaid('c', 't', null), refusal('调用 Mermaid 渲染器')],
    ['getCachedRender', () => commands.getCachedRender('k', 'c', 't'), refusal('读取渲染缓存')],
    ['putCachedRender', () => commands.putCachedRender('k', 'c', 't', 's'), refusal('写入渲染缓存')],
    ['saveImageBytes', () => commands.saveImageBytes([1], '/p', 'a', 'png'), imageRefusal],
    ['copyImageToAssets', () => commands.copyImageToAssets('/s', '/p', 'a'), imageRefusal],
    ['imageDimensions', () => commands.imageDimensions('/i'), imageRefusal],
    ['writeJournal', () => commands.writeJournal('j', null, null, 't'), refusal('保存未保存修改的日志')],
    ['removeJournal', () => commands.removeJournal('j'), refusal('删除未保存修改的日志')],
    ['readJournal', () => commands.readJournal('j'), refusal('读取未保存修改的日志')],
  ];

  it.each(refused)('%s refuses at once', async (_name, call, message) => {
    expect(isDesktop()).toBe(false);
    await expect(call()).rejects.toBe(message);
  });

  const fallbacks: [string, () => Promise<unknown>, unknown][] = [
    ['takeStartupFile', () => commands.takeStartupFile(), null],
    ['getCacheSize', () => commands.getCacheSize(), { entries: 0, bytes: 0 }],
    ['clearCache', () => commands.clearCache(), { entries: 0, bytes: 0 }],
    ['detectDiagramTools', () => commands.detectDiagramTools('/bin/mmdc'), { mmdc: null }],
    ['listJournals', () => commands.listJournals(), []],
    ['takePageRecovery', () => commands.takePageRecovery(), false],
  ];

  it.each(fallbacks)('%s answers its fallback', async (_name, call, value) => {
    await expect(call()).resolves.toEqual(value);
  });

  it('listening never delivers and ends quietly', async () => {
    const stop = await listen('file-changed', () => {
      throw new Error('no events in preview mode');
    });
    expect(() => stop()).not.toThrow();
  });
});

describe('host events', () => {
  it('reach subscribers through the entry the page installs, until they unsubscribe', async () => {
    installHost();
    const seen: unknown[] = [];
    const stop = await listen<{ path: string }>('file-changed', (p) => seen.push(p));
    const entry = (globalThis as unknown as { window: { __quirevale: { emit(n: string, p: unknown): void } } }).window
      .__quirevale;
    entry.emit('file-changed', { path: '/a.md', hash: 'h' });
    entry.emit('file-removed', { path: '/a.md' });
    stop();
    entry.emit('file-changed', { path: '/b.md', hash: 'h' });
    expect(seen).toEqual([{ path: '/a.md', hash: 'h' }]);
  });
});

describe('localFileUrl', () => {
  it.each([
    ['/home/u/a b/图.png', 'quirevale-file:///home/u/a%20b/%E5%9B%BE.png'],
    ['/tmp/#1?.png', 'quirevale-file:///tmp/%231%3F.png'],
  ])('%s', (path, url) => {
    expect(localFileUrl(path)).toBe(url);
  });
});
