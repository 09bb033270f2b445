// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { DEFERRED_BLOCKS } from '../editor/deferredBlocks';
import { EditorController } from '../editor/EditorController.svelte';
import { createTestEditor, loadedEditor } from '../editor/testing/editorKit';
import { SteppedReader } from '../editor/testing/steppedReader';
import { UNREAD_SOURCE } from '../editor/unreadSource';
import type { FileDialogOptions } from '../host/shellServices';
import { composeExportHtml } from '../render/export/composeExportHtml';
import { editorDocumentHtml } from './editorDocumentHtml';
import { Exporter, pageTheme, type ExporterDeps } from './Exporter.svelte';

interface Setup {
  picked?: string | null | Error;
  exportFails?: string;
  clipboardFails?: string;
  path?: string | null;
  lastDirectory?: string | null;
  exportDirectory?: string | null;
  markdown?: string;
  body?: string;
}

function exporter(setup: Setup = {}) {
  const calls: string[] = [];
  const notices: { kind: string; text: string }[] = [];
  const pickers: FileDialogOptions[] = [];
  const written: { html: string; path: string }[] = [];
  const stem = setup.path === undefined || setup.path === null ? '未命名文档' : setup.path.replace(/^.*\//, '').replace(/\.md$/, '');
  let release: () => void = () => {};
  const pickerGate = new Promise<void>((resolve) => (release = resolve));
  const deps: ExporterDeps = {
    host: {
      async exportHtml(html, path) {
        if (setup.exportFails) throw setup.exportFails;
        written.push({ html, path });
        return null;
      },
      async exportPdf(html, path) {
        if (setup.exportFails) throw setup.exportFails;
        written.push({ html, path });
        return { browser: '/usr/bin/chromium', bytes: 2048 };
      },
      async savePicker(options) {
        pickers.push(options);
        await pickerGate;
        if (setup.picked instanceof Error) throw setup.picked.message;
        return setup.picked === undefined ? '/docs/out.html' : setup.picked;
      },
      async writeClipboardText(text) {
        if (setup.clipboardFails) throw setup.clipboardFails;
        calls.push(`clipboard ${text}`);
      },
    },
    notices: { info: (text) => notices.push({ kind: 'info', text }), error: (text) => notices.push({ kind: 'error', text }) },
    document: {
      titleStem: stem,
      directory: setup.path ? setup.path.replace(/\/[^/]*$/, '') : null,
      markdown: setup.markdown ?? '# 标题\n',
    },
    lastDirectory: () => setup.lastDirectory ?? null,
    exportDirectory: () => setup.exportDirectory ?? null,
    flushEditor: () => void calls.push('flush'),
    editorHtml: () => setup.body ?? '<h1>标题</h1>',
    theme: () => 'light',
    compose: (body, options) =>
      composeExportHtml(body, options, {
        diagrams: { renderDiagram: async () => ({ svg: '<svg id="x"></svg>' }) },
      }),
  };
  const store = new Exporter(deps);
  return { store, calls, notices, pickers, written, release };
}

describe('the export menu', () => {
  it.each([
    ['a saved document', '/docs/周报.md', null, null, 'html', '/docs/周报.html'],
    ['a new document with a last folder', null, '/home/u/notes', null, 'pdf', '/home/u/notes/未命名文档.pdf'],
    ['a new document without one', null, null, null, 'html', '未命名文档.html'],
    ['a saved document, in the export folder of the settings', '/docs/周报.md', '/home/u/notes', '/home/u/out', 'pdf', '/home/u/out/周报.pdf'],
  ] as const)('proposes the document name beside %s', async (_case, path, lastDirectory, exportDirectory, kind, proposed) => {
    const { store, pickers, release } = exporter({ path, lastDirectory, exportDirectory, picked: null });
    release();
    await store.exportViaDialog(kind);
    expect(pickers[0].defaultPath).toBe(proposed);
    expect(pickers[0].title).toBe(kind === 'html' ? '导出 HTML' : '导出 PDF');
    expect(pickers[0].filters).toEqual(kind === 'html' ? [{ name: 'HTML', extensions: ['html', 'htm'] }] : [{ name: 'PDF', extensions: ['pdf'] }]);
  });

  it('is busy from the choice until the end, ignores a second export meanwhile, and a cancelled picker ends quietly', async () => {
    const { store, notices, pickers, written, release } = exporter({ picked: null });
    const first = store.exportViaDialog('html');
    expect(store.busy).toBe(true);
    await store.exportViaDialog('pdf');
    expect(pickers).toHaveLength(1);
    release();
    await first;
    expect(store.busy).toBe(false);
    expect(notices).toEqual([]);
    expect(written).toEqual([]);
  });

  it('writes the page and reports its size in UTF-8 bytes', async () => {
    const text = '中文字符'.repeat(250);
    const { store, notices, written, calls, release } = exporter({ path: '/docs/周报.md', markdown: text, body: `<p>${text}</p>`, picked: '/out/周报.html' });
    release();
    await store.exportViaDialog('html');
    expect(written).toHaveLength(1);
    expect(written[0].path).toBe('/out/周报.html');
    const bytes = new TextEncoder().encode(written[0].html).length;
    // Each of the 2000 Chinese characters, in the body and in the source, is three bytes.
    expect(bytes).toBeGreaterThan(2000 * 3);
    expect(bytes).toBe(Buffer.byteLength(written[0].html, 'utf8'));
    expect(notices).toEqual([{ kind: 'info', text: `已导出 HTML：周报.html（${bytes} 字节）` }]);
    expect(written[0].html).toContain('<title>周报</title>');
    expect(written[0].html).toContain(`<script type="text/markdown" id="quirevale-source">\n${text}\n</script>`);
    // The editor's pending changes reach the document before it is read.
    expect(calls).toEqual(['flush']);
  });

  it('reports a printed PDF with the browser and the size the host gave', async () => {
    const { store, notices, release } = exporter({ picked: '/out/a.pdf' });
    release();
    await store.exportViaDialog('pdf');
    expect(notices).toEqual([{ kind: 'info', text: '已导出 PDF：a.pdf（/usr/bin/chromium，2048 字节）' }]);
    expect(store.busy).toBe(false);
  });

  it.each([
    ['the host refuses', { exportFails: '未找到 Edge/Chrome，无法导出 PDF' }, '导出失败：未找到 Edge/Chrome，无法导出 PDF'],
    ['the picker is refused', { picked: new Error('浏览器环境无法保存导出文件，请在 Quirevale 桌面应用中使用') }, '导出失败：浏览器环境无法保存导出文件，请在 Quirevale 桌面应用中使用'],
  ])('shows an error notice when %s, and is no longer busy', async (_case, setup, text) => {
    const { store, notices, release } = exporter({ picked: '/out/a.pdf', ...setup });
    release();
    await store.exportViaDialog('pdf');
    expect(notices).toEqual([{ kind: 'error', text }]);
    expect(store.busy).toBe(false);
  });

  it.each([
    [{}, { kind: 'info', text: '已复制 Markdown 源码到剪贴板' }],
    [{ clipboardFails: '剪贴板不可用' }, { kind: 'error', text: '复制失败：剪贴板不可用' }],
  ])('copies the Markdown source to the clipboard (%j)', async (setup, notice) => {
    const { store, notices, calls } = exporter({ markdown: '# A\n', ...setup });
    await store.copyMarkdown();
    expect(notices).toEqual([notice]);
    expect(calls).toEqual('clipboardFails' in setup ? ['flush'] : ['flush', 'clipboard # A\n']);
  });

  it('takes the dark theme from the page root only when it says so', () => {
    const root = document.createElement('html');
    expect(pageTheme(root)).toBe('light');
    root.setAttribute('data-theme', 'dark');
    expect(pageTheme(root)).toBe('dark');
  });
});

describe('the HTML of the editor document', () => {
  let editors: Editor[] = [];
  afterEach(() => {
    for (const editor of editors) editor.destroy();
    editors = [];
  });

  it('holds every block of a large document, drawn or not, and no container', () => {
    const sections = Array.from({ length: 1500 }, (_, i) => `## Section ${i}\n\nParagraph ${i} with some text that runs on for a while.\n`);
    const { controller, editor } = loadedEditor(`${sections.join('\n')}\n<img src=x onerror="alert(1)">\n\nLast paragraph.\n`, editors);
    let deferred = 0;
    editor.state.doc.forEach((node) => (deferred += node.type.name === DEFERRED_BLOCKS ? 1 : 0));
    expect(deferred).toBeGreaterThan(0);

    const doc = new DOMParser().parseFromString(`<body>${editorDocumentHtml(controller)}</body>`, 'text/html');
    expect(doc.querySelectorAll('body > h2')).toHaveLength(1500);
    expect(doc.querySelector('body > h2:nth-of-type(700)')?.textContent).toBe('Section 699');
    expect(doc.querySelector(`[data-type="${DEFERRED_BLOCKS}"]`)).toBeNull();
    // Raw HTML of the document is shown as its text, never as elements.
    expect(doc.querySelector('img')).toBeNull();
    expect(doc.querySelector('.qv-raw-block')?.textContent).toBe('<img src=x onerror="alert(1)">');
    expect(doc.body.lastElementChild?.textContent).toBe('Last paragraph.');
  });

  it('holds text not read yet as its source', async () => {
    const text = Array.from({ length: 40 }, (_, i) => `Paragraph number ${i} of a file read in steps.\n`).join('\n');
    const controller = new EditorController(
      new SteppedReader({ readWholeBelow: 200, head: 200, tail: 100, step: 400, piece: 64, readAhead: 200 }),
    );
    const editor = createTestEditor();
    editors.push(editor);
    controller.setEditor(editor);
    controller.setMarkdown(text);
    await new Promise((done) => setTimeout(done, 0));
    let unread = 0;
    editor.state.doc.forEach((node) => (unread += node.type.name === UNREAD_SOURCE ? 1 : 0));
    expect(unread).toBe(1);

    const doc = new DOMParser().parseFromString(`<body>${editorDocumentHtml(controller)}</body>`, 'text/html');
    const shown = doc.body.textContent ?? '';
    for (let i = 0; i < 40; i += 1) expect(shown).toContain(`Paragraph number ${i} of`);
    expect(doc.querySelector(`[data-type="${UNREAD_SOURCE}"]`)).toBeNull();
  });

  it('makes its pictures outside the window document, so none starts loading', () => {
    const { controller } = loadedEditor('![remote](http://127.0.0.1:9/remote.png)\n\nText.\n', editors);
    const made: string[] = [];
    const create = document.createElement.bind(document);
    const spy = vi.spyOn(document, 'createElement').mockImplementation((name: string, options?: ElementCreationOptions) => {
      made.push(name);
      return create(name, options);
    });
    try {
      expect(editorDocumentHtml(controller)).toContain('<img src="http://127.0.0.1:9/remote.png" alt="remote"');
    } finally {
      spy.mockRestore();
    }
    expect(made).not.toContain('img');
  });

  it('gives formulas as their source, for export to typeset', () => {
    const { controller } = loadedEditor('Inline $a<b$ here.\n\n$$\n\\frac{1}{2}\n$$\n', editors);
    expect(editorDocumentHtml(controller)).toBe(
      '<p>Inline <span data-type="mathInline" data-latex="a<b"></span> here.</p><div data-type="mathBlock" data-latex="\\frac{1}{2}"></div><p></p>',
    );
  });
});
