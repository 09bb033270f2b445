// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import type { SavedImage } from '../host/commands';
import type { FileDrop } from '../host/shellServices';
import { editorEnvironment, type EditorPictureHost } from './environment';
import { copyFailed, NO_CLIPBOARD_PICTURE, NO_PROJECT_DIR, PASTE_FAILED } from './imageInsertion';
import { extensionForType, isPicturePath } from './pictureFiles';
import { createTestEditor, placeCursor } from './testing/editorKit';

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);

/** A pasted file; the DOM implementation's files cannot answer their bytes, the browser's can. */
function pictureFile(content: Uint8Array<ArrayBuffer> | string, name: string, type: string): File {
  const file = new File([content], name, { type });
  const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
  Object.defineProperty(file, 'arrayBuffer', { value: async () => bytes.buffer });
  return file;
}

function saved(relativePath: string): SavedImage {
  const fileName = relativePath.split('/').pop()!;
  return { relativePath, absolutePath: `/doc/${relativePath}`, width: 1, height: 1, bytes: 4, fileName };
}

/** A picture host that records what the editor asked of it. */
function pictureHost(overrides: Partial<EditorPictureHost> = {}) {
  const calls: string[] = [];
  const reports: string[] = [];
  let dropHandler: ((drop: FileDrop) => void) | null = null;
  const host: EditorPictureHost = {
    isDesktop: () => true,
    assetTargets: () => ({ projectDir: '/doc', assetDir: 'assets' }),
    saveImageBytes: async (bytes, projectDir, extension, assetDir) => {
      calls.push(`save ${bytes.length} ${projectDir} ${extension} ${assetDir}`);
      return saved(`${assetDir}/image-${calls.length}.png`);
    },
    copyImageToAssets: async (source, projectDir, assetDir) => {
      calls.push(`copy ${source} ${projectDir} ${assetDir}`);
      if (source.includes('broken')) throw '无法识别的图片格式（仅支持 png/jpg/gif/webp/bmp）';
      return saved(`${assetDir}/${source.split('/').pop()}`);
    },
    readClipboardImage: async () => PNG,
    onFileDrop: async (handler) => {
      dropHandler = handler;
      return () => (dropHandler = null);
    },
    report: (message) => void reports.push(message),
    ...overrides,
  };
  return { host, calls, reports, drop: (drop: FileDrop) => dropHandler?.(drop), listening: () => dropHandler !== null };
}

const editors: Editor[] = [];
function editorWith(host: EditorPictureHost, content = '<p>ab</p><p>cd</p>') {
  const editor = createTestEditor(content, [], editorEnvironment({ pictures: host }));
  editors.push(editor);
  return editor;
}

afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
  vi.restoreAllMocks();
});

function paste(editor: Editor, data: { files?: File[]; types?: string[] }): boolean {
  const files = data.files ?? [];
  const clipboardData = {
    items: files.map((file) => ({ kind: 'file', type: file.type, getAsFile: () => file })),
    files,
    types: data.types ?? (files.length ? ['Files'] : []),
    getData: () => '',
  };
  const event = new Event('paste', { bubbles: true, cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, 'clipboardData', { value: clipboardData });
  let handled = false;
  editor.view.someProp('handlePaste', (handler) => (handled = handler(editor.view, event, null as never) || handled));
  return handled;
}

const images = (editor: Editor) => {
  const found: { src: string; alt: string }[] = [];
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'image') found.push({ src: node.attrs.src, alt: node.attrs.alt });
  });
  return found;
};

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('picture helpers', () => {
  it.each([
    ['image/jpeg', 'jpg'],
    ['image/jpg', 'jpg'],
    ['image/gif', 'gif'],
    ['image/webp', 'webp'],
    ['image/bmp', 'bmp'],
    ['image/svg+xml', 'png'],
    ['image/png', 'png'],
  ])('a %s picture is sent as %s', (type, extension) => expect(extensionForType(type)).toBe(extension));

  it.each([
    ['/a/b.PNG', true],
    ['/a/b.jpeg', true],
    ['/a/b.avif', true],
    ['/a/notes.md', false],
    ['/a/b.txt', false],
    ['/a/png', false],
  ])('%s is a picture path: %s', (path, expected) => expect(isPicturePath(path)).toBe(expected));
});

describe('pasting pictures', () => {
  it('saves each pasted picture file and inserts it where the selection started', async () => {
    const { host, calls } = pictureHost();
    const editor = editorWith(host);
    placeCursor(editor, 5);
    const files = [pictureFile(PNG, 'a.png', 'image/png'), pictureFile(PNG, 'b.jpg', 'image/jpeg')];
    expect(paste(editor, { files })).toBe(true);
    await vi.waitFor(() => expect(images(editor)).toHaveLength(2));
    expect(calls).toEqual(['save 4 /doc png assets', 'save 4 /doc jpg assets']);
    expect(images(editor).map((image) => image.alt)).toEqual(['', '']);
    expect(editor.getHTML()).toMatch(/^<p>ab<\/p>/);
  });

  it('skips a file the host refuses and goes on with the next', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const refusal = '无法识别的图片格式（仅支持 png/jpg/gif/webp/bmp）';
    const { host, reports } = pictureHost({
      saveImageBytes: vi
        .fn()
        .mockRejectedValueOnce(refusal)
        .mockResolvedValueOnce(saved('assets/ok.png')),
    });
    const editor = editorWith(host);
    const files = [pictureFile('<svg/>', 'a.svg', 'image/svg+xml'), pictureFile(PNG, 'b.png', 'image/png')];
    paste(editor, { files });
    await vi.waitFor(() => expect(images(editor)).toEqual([{ src: 'assets/ok.png', alt: '' }]));
    expect(error).toHaveBeenCalledWith(PASTE_FAILED, refusal);
    expect(reports).toEqual([`${PASTE_FAILED}${refusal}`]);
  });

  it('without a folder to save into, warns and inserts nothing', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { host, calls, reports } = pictureHost({ assetTargets: () => ({ projectDir: null, assetDir: 'assets' }) });
    const editor = editorWith(host);
    paste(editor, { files: [pictureFile(PNG, 'a.png', 'image/png')] });
    await vi.waitFor(() => expect(reports).toEqual([NO_PROJECT_DIR]));
    expect(warn).toHaveBeenCalledWith(NO_PROJECT_DIR);
    expect(calls).toEqual([]);
    expect(images(editor)).toEqual([]);
  });

  it.each([
    ['text', { types: ['text/plain'] }],
    ['HTML', { types: ['text/html', 'image/png'] }],
  ])('leaves a paste offering %s to the editor', (_name, data) => {
    const read = vi.fn();
    const { host } = pictureHost({ readClipboardImage: read });
    expect(paste(editorWith(host), data)).toBe(false);
    expect(read).not.toHaveBeenCalled();
  });

  it('with neither files nor text, takes the clipboard picture from the window', async () => {
    const { host, calls } = pictureHost();
    const editor = editorWith(host);
    expect(paste(editor, { types: [] })).toBe(true);
    await vi.waitFor(() => expect(images(editor)).toHaveLength(1));
    expect(calls).toEqual(['save 4 /doc png assets']);
  });

  it('with no picture on the clipboard, warns and inserts nothing', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { host, reports } = pictureHost({ readClipboardImage: () => Promise.reject('剪贴板里没有图片') });
    const editor = editorWith(host);
    paste(editor, { types: [] });
    await vi.waitFor(() => expect(reports).toEqual([`${NO_CLIPBOARD_PICTURE}剪贴板里没有图片`]));
    expect(warn).toHaveBeenCalledWith(NO_CLIPBOARD_PICTURE, '剪贴板里没有图片');
    expect(images(editor)).toEqual([]);
  });

  it('outside the desktop pastes as usual', () => {
    const { host } = pictureHost({ isDesktop: () => false });
    expect(paste(editorWith(host), { types: [] })).toBe(false);
  });
});

describe('files dropped onto the window', () => {
  const drop = (paths: string[]): FileDrop => ({ paths, position: { x: -1, y: -1 } });

  it('copies the pictures among the dropped files and inserts them together, named after their files', async () => {
    const { host, calls, drop: deliver, listening } = pictureHost();
    const editor = editorWith(host);
    await vi.waitFor(() => expect(listening()).toBe(true));
    deliver(drop(['/desk/notes.txt', '/desk/a.png', '/desk/readme.md', '/desk/b.JPG']));
    await vi.waitFor(() => expect(images(editor)).toHaveLength(2));
    expect(calls).toEqual(['copy /desk/a.png /doc assets', 'copy /desk/b.JPG /doc assets']);
    expect(images(editor)).toEqual([
      { src: 'assets/a.png', alt: 'a.png' },
      { src: 'assets/b.JPG', alt: 'b.JPG' },
    ]);
  });

  it('skips a picture the host cannot copy and inserts the rest', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { host, reports, drop: deliver, listening } = pictureHost();
    const editor = editorWith(host);
    await vi.waitFor(() => expect(listening()).toBe(true));
    deliver(drop(['/desk/broken.png', '/desk/a.png']));
    await vi.waitFor(() => expect(images(editor)).toEqual([{ src: 'assets/a.png', alt: 'a.png' }]));
    expect(error).toHaveBeenCalledWith(copyFailed('/desk/broken.png'), expect.any(String));
    expect(reports[0]).toMatch(/^复制图片失败（\/desk\/broken\.png）：无法识别/);
  });

  it('without any folder, references the dropped pictures where they lie', async () => {
    const { host, calls, drop: deliver, listening } = pictureHost({ assetTargets: () => ({ projectDir: null, assetDir: 'assets' }) });
    const editor = editorWith(host);
    await vi.waitFor(() => expect(listening()).toBe(true));
    deliver(drop(['/desk/a.png', '/desk/b.txt']));
    await vi.waitFor(() => expect(images(editor)).toEqual([{ src: '/desk/a.png', alt: '' }]));
    expect(calls).toEqual([]);
  });

  it('ignores a drop without pictures and stops listening with the editor', async () => {
    const { host, calls, drop: deliver, listening } = pictureHost();
    const editor = editorWith(host);
    await vi.waitFor(() => expect(listening()).toBe(true));
    deliver(drop(['/desk/notes.md']));
    await settle();
    expect(calls).toEqual([]);
    editor.destroy();
    expect(listening()).toBe(false);
  });
});
