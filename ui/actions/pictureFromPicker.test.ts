// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { createTestEditor } from '../editor/testing/editorKit';
import type { ActionContext } from './actionContext';
import { insertPictureFromPicker, NO_PICTURE_TARGET, PICTURE_FILTER } from './pictureFromPicker';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((editor) => editor.destroy()));

function context(options: {
  directory?: string | null;
  folder?: string | null;
  pick?: () => Promise<string | null>;
  copy?: (source: string, dir: string, assets: string) => Promise<unknown>;
}) {
  const editor = createTestEditor('<p>text</p>');
  editors.push(editor);
  const notices: string[] = [];
  const asked: unknown[] = [];
  const ctx = {
    controller: { editor },
    session: { directory: options.directory ?? null },
    workspace: { folder: options.folder ?? null },
    settings: { value: { imageAssetDir: ' img ' } },
    notices: { info: (text: string) => notices.push(`info ${text}`), error: (text: string) => notices.push(`error ${text}`) },
    pictures: {
      pickFile: async (request: unknown) => (asked.push(request), (options.pick ?? (async () => '/pics/cat.png'))()),
      copyImageToAssets:
        options.copy ??
        (async (source: string, dir: string, assets: string) => ({
          relativePath: `img/${source.split('/').pop()}`,
          fileName: `cat-0a1b2c3d.png`,
          absolutePath: `${dir}/${assets}`,
        })),
    },
  } as unknown as ActionContext;
  const images = () => editor.getJSON().content!.filter((node) => node.type === 'image').map((node) => node.attrs);
  return { ctx, notices, asked, images };
}

describe('the toolbar picture button', () => {
  it('copies the chosen picture beside the document and inserts it', async () => {
    const { ctx, notices, asked, images } = context({ directory: '/notes' });
    await insertPictureFromPicker(ctx);
    expect(asked).toEqual([{ title: '插入图片', filters: [PICTURE_FILTER], previewAction: '选择图片' }]);
    expect(images()).toEqual([expect.objectContaining({ src: 'img/cat.png', alt: 'cat-0a1b2c3d.png' })]);
    expect(notices).toEqual(['info 已插入图片 cat-0a1b2c3d.png']);
  });

  it('falls back to the open folder, not the last folder used', async () => {
    const copied: string[] = [];
    const { ctx } = context({
      folder: '/project',
      copy: async (source, dir) => (copied.push(dir), { relativePath: 'assets/a.png', fileName: 'a.png' }),
    });
    await insertPictureFromPicker(ctx);
    expect(copied).toEqual(['/project']);
  });

  it.each([
    ['without a document folder or an open folder', {}, [`error ${NO_PICTURE_TARGET}`]],
    ['when the picker is cancelled', { directory: '/notes', pick: async () => null }, []],
    [
      'when the host refuses the copy',
      { directory: '/notes', copy: () => Promise.reject('不支持的图片格式：Tiff（仅支持 png/jpg/gif/webp/bmp）') },
      ['error 插入图片失败：不支持的图片格式：Tiff（仅支持 png/jpg/gif/webp/bmp）'],
    ],
    [
      'outside the desktop',
      { directory: '/notes', pick: () => Promise.reject('浏览器环境无法选择图片，请在 Quirevale 桌面应用中使用') },
      ['error 插入图片失败：浏览器环境无法选择图片，请在 Quirevale 桌面应用中使用'],
    ],
  ])('inserts nothing %s', async (_when, options, expected) => {
    const { ctx, notices, images } = context(options);
    await insertPictureFromPicker(ctx);
    expect(images()).toEqual([]);
    expect(notices).toEqual(expected);
  });
});
