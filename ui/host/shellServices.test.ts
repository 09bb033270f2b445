// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as shell from './shellServices';
import { recordingHandler } from './testing/recordingHandler';

interface Sent {
  service: string;
  args: Record<string, unknown>;
}

type Answer = (sent: Sent) => { ok: boolean; value?: unknown; error?: string };

interface TestWindow {
  webkit?: unknown;
  __quirevale?: { emit(name: string, payload: unknown): void };
}

const testWindow = window as unknown as TestWindow;

// Stand-ins for the window shell's two message handlers: the command bridge
// (which makes the page a desktop page) and the shell services, which record
// each request and answer as the shell does (a JSON text).
function installShell(answer: Answer = () => ({ ok: true, value: null })): Sent[] {
  const shell = recordingHandler(answer);
  testWindow.webkit = {
    messageHandlers: {
      quirevale: recordingHandler(() => ({ ok: true, value: null })).handler,
      quirevaleShell: shell.handler,
    },
  };
  return shell.sent;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  delete testWindow.webkit;
  vi.restoreAllMocks();
  document.title = '';
});

describe('desktop mode', () => {
  let sent: Sent[];
  beforeEach(() => {
    sent = installShell();
  });

  const markdown = [{ name: 'Markdown', extensions: ['md', 'markdown', 'mdown', 'markdn', 'txt'] }];
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    [
      'open picker',
      () => shell.openFileDialog({ title: '打开 Markdown 文件', filters: markdown }),
      'open_file_dialog',
      { title: '打开 Markdown 文件', filters: markdown, defaultPath: null },
    ],
    [
      'save picker with a default path',
      () => shell.saveFileDialog({ title: '保存 Markdown 文件', filters: markdown, defaultPath: '/d/未命名文档.md' }),
      'save_file_dialog',
      { title: '保存 Markdown 文件', filters: markdown, defaultPath: '/d/未命名文档.md' },
    ],
    [
      'save picker without filters, empty default path',
      () => shell.saveFileDialog({ title: 't', defaultPath: '' }),
      'save_file_dialog',
      { title: 't', filters: [], defaultPath: null },
    ],
    [
      'folder picker',
      () => shell.pickFolder({ title: '选择文件夹' }),
      'pick_folder',
      { title: '选择文件夹', defaultPath: null },
    ],
    ['confirmation', () => shell.confirmDialog('确定吗？'), 'confirm_dialog', { message: '确定吗？' }],
    ['window title', () => shell.setWindowTitle('a — Quirevale / 砚舟'), 'set_window_title', { title: 'a — Quirevale / 砚舟' }],
    ['web address', () => shell.openUrl('https://example.com/'), 'open_url', { url: 'https://example.com/' }],
    ['local file', () => shell.openPath('/d/a.pdf'), 'open_path', { path: '/d/a.pdf' }],
    ['reveal', () => shell.revealPath('/d/a.md'), 'reveal_path', { path: '/d/a.md' }],
    ['trash', () => shell.moveToTrash('/d/assets/a.png'), 'move_to_trash', { path: '/d/assets/a.png' }],
    ['clipboard read', () => shell.readClipboardText(), 'read_clipboard_text', {}],
    ['clipboard write', () => shell.writeClipboardText('文本\n'), 'write_clipboard_text', { text: '文本\n' }],
    ['version', () => shell.appVersion(), 'app_version', {}],
    ['web engine', () => shell.webEngine(), 'web_engine', {}],
    [
      'spell checking',
      () => shell.setSpellChecking(true, ['en_US', 'de_DE']),
      'set_spell_checking',
      { enabled: true, languages: 'en_US,de_DE' },
    ],
    ['spelling suggestions', () => shell.spellingSuggestions('wrnog'), 'spelling_suggestions', { word: 'wrnog' }],
  ];

  it.each(cases)('%s sends exactly its keys', async (_name, call, service, args) => {
    await call();
    expect(sent).toEqual([{ service, args }]);
  });

  it('answers the shell value unchanged and rejects with its message', async () => {
    sent = installShell((message) =>
      message.service === 'open_file_dialog'
        ? { ok: true, value: '/d/a.md' }
        : message.service === 'confirm_dialog'
          ? { ok: true, value: false }
          : { ok: false, error: '只能用系统程序打开 http、https 或 mailto 地址：file:///x' },
    );
    expect(await shell.openFileDialog({ title: 't', filters: [] })).toBe('/d/a.md');
    expect(await shell.confirmDialog('?')).toBe(false);
    await expect(shell.openUrl('file:///x')).rejects.toBe('只能用系统程序打开 http、https 或 mailto 地址：file:///x');
  });

  it('a cancelled picker answers null', async () => {
    installShell(() => ({ ok: true, value: null }));
    expect(await shell.saveFileDialog({ title: 't', filters: [] })).toBeNull();
  });

  it('setting the title also sets the page title', async () => {
    await shell.setWindowTitle('● a — Quirevale / 砚舟');
    expect(document.title).toBe('● a — Quirevale / 砚舟');
  });
});

describe('close requests on the desktop', () => {
  async function request(id: number, sent: Sent[]): Promise<boolean | undefined> {
    testWindow.__quirevale!.emit('close-requested', { id });
    for (let i = 0; i < 50; i += 1) {
      await settle();
      const answer = sent.find((s) => s.service === 'answer_close_request' && s.args.id === id);
      if (answer) return answer.args.allow as boolean;
    }
    return undefined;
  }

  it('watches, acknowledges at once and answers with the handler verdict', async () => {
    const sent = installShell();
    let verdict = false;
    let release: () => void = () => {};
    const stop = await shell.onCloseRequested(
      () =>
        new Promise<boolean>((resolve) => {
          release = () => resolve(verdict);
        }),
    );
    expect(sent.map((s) => s.service)).toEqual(['watch_close_requests']);

    testWindow.__quirevale!.emit('close-requested', { id: 1 });
    await settle();
    // The user is still deciding: acknowledged, not answered.
    expect(sent.map((s) => s.service)).toEqual(['watch_close_requests', 'close_request_received']);
    expect(sent[1].args).toEqual({ id: 1 });
    release();
    await settle();
    expect(sent.at(-1)).toEqual({ service: 'answer_close_request', args: { id: 1, allow: false } });

    verdict = true;
    const answered = request(2, sent);
    await settle();
    release();
    expect(await answered).toBe(true);

    stop();
    await settle();
    expect(sent.at(-1)?.service).toBe('unwatch_close_requests');
  });

  it('every handler must agree, and a failing handler keeps the window', async () => {
    const sent = installShell();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const first = await shell.onCloseRequested(async () => true);
    let second: () => Promise<boolean> = async () => false;
    const stopSecond = await shell.onCloseRequested(() => second());
    expect(await request(10, sent)).toBe(false);
    second = async () => {
      throw new Error('boom');
    };
    expect(await request(11, sent)).toBe(false);
    stopSecond();
    expect(await request(12, sent)).toBe(true);
    first();
    first(); // removing twice is harmless
    await settle();
    expect(sent.filter((s) => s.service === 'watch_close_requests')).toHaveLength(1);
    expect(sent.filter((s) => s.service === 'unwatch_close_requests')).toHaveLength(1);
  });
});

describe('preview mode', () => {
  const refusal = (action: string) => `浏览器环境无法${action}，请在 Quirevale 桌面应用中使用`;

  it.each([
    ['open picker', () => shell.openFileDialog({ title: 't', filters: [] }), refusal('打开本地文件')],
    ['save picker', () => shell.saveFileDialog({ title: 't', filters: [] }), refusal('保存本地文件')],
    ['folder picker', () => shell.pickFolder({ title: 't' }), refusal('选择文件夹')],
    [
      'export save picker',
      () => shell.saveFileDialog({ title: 't', filters: [], previewAction: '保存导出文件' }),
      refusal('保存导出文件'),
    ],
    ['local file', () => shell.openPath('/a.pdf'), refusal('打开本地文件')],
    ['web address of another kind', () => shell.openUrl('javascript:alert(1)'), shell.openerRefusal('javascript:alert(1)')],
  ])('%s refuses', async (_name, call, message) => {
    await expect(call()).rejects.toBe(message);
  });

  it('asks with the browser confirm box and the same message', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(true).mockReturnValueOnce(false);
    expect(await shell.confirmDialog('「a」有未保存的修改，确定要放弃吗？')).toBe(true);
    expect(await shell.confirmDialog('x')).toBe(false);
    expect(confirm).toHaveBeenNthCalledWith(1, '「a」有未保存的修改，确定要放弃吗？');
  });

  it('sets only the page title', async () => {
    await shell.setWindowTitle('未命名文档 — Quirevale / 砚舟');
    expect(document.title).toBe('未命名文档 — Quirevale / 砚舟');
  });

  it('opens web addresses in a new tab without a handle back or a referrer', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await shell.openUrl('https://example.com/a');
    await shell.openUrl('mailto:a@example.com');
    expect(open.mock.calls).toEqual([
      ['https://example.com/a', '_blank', 'noopener,noreferrer'],
      ['mailto:a@example.com', '_blank', 'noopener,noreferrer'],
    ]);
  });

  it('uses the browser clipboard', async () => {
    let held = '';
    const clipboard = {
      readText: vi.fn(async () => held),
      writeText: vi.fn(async (text: string) => void (held = text)),
    };
    Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
    await shell.writeClipboardText('剪贴');
    expect(await shell.readClipboardText()).toBe('剪贴');
    clipboard.readText.mockRejectedValueOnce(new Error('Read permission denied.'));
    await expect(shell.readClipboardText()).rejects.toBe('Read permission denied.');
  });

  it('answers the preview version', async () => {
    expect(await shell.appVersion()).toBe('浏览器预览');
  });

  it('prompts before unload only while there are unsaved changes', async () => {
    let dirty = false;
    const stop = await shell.onCloseRequested(async () => true, () => dirty);
    const unload = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(unload()).toBe(false);
    dirty = true;
    expect(unload()).toBe(true);
    stop();
    expect(unload()).toBe(false);
  });
});

describe('opener address rule', () => {
  it.each([
    ['https://example.com/', true],
    ['HTTP://example.com', true],
    ['mailto:a@b.c', true],
    ['mailto:', false],
    ['https://', false],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['data:text/html,x', false],
    ['example.com', false],
    ['', false],
  ])('%s → %s', (url, accepted) => {
    expect(shell.isOpenableUrl(url)).toBe(accepted);
  });
});

describe('the browser named in preview mode', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36', 'Chromium 131'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.2903.86', 'Edge 131'],
    ['Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0', 'Firefox 133'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.1 Safari/605.1.15', 'Safari 18'],
    ['Mozilla/5.0 (linux) AppleWebKit/537.36 (KHTML, like Gecko) jsdom/25.0.1', '浏览器'],
  ])('%s → %s', (userAgent, engine) => {
    expect(shell.browserEngine(userAgent)).toBe(engine);
  });
});
