import { describe, expect, it, vi } from 'vitest';
import type { NoticeAction } from './Notices.svelte';
import { mentionsPicture, picturesNamedBy, referenceSearchRoot } from './pictureTargets';
import { offerText, UnusedPictures } from './UnusedPictures';

const DOC = '/w/notes/doc.md';
const CAT = '/w/notes/assets/cat.png';

interface Setup {
  opened: string;
  saved: string;
  /** Other Markdown files of the tree, by path. */
  others?: Record<string, string>;
  files?: string[];
  offer?: boolean;
  complete?: boolean;
  workspace?: string | null;
  assetDir?: string;
}

function world(setup: Setup) {
  const files = new Set(setup.files ?? [CAT, '/w/notes/assets/dog.png', '/w/notes/pics/owl.png']);
  const offers: { text: string; action: NoticeAction }[] = [];
  const said: string[] = [];
  const searched: { folder: string; names: readonly string[] }[] = [];
  const trashed: string[] = [];
  let current = setup.saved;
  const pictures = new UnusedPictures({
    host: {
      isDesktop: () => true,
      fileExists: async (path) => files.has(path),
      findPictureReferences: async (folder, names) => {
        searched.push({ folder, names });
        const texts = Object.values(setup.others ?? {});
        return { referenced: names.filter((n) => texts.some((t) => mentionsPicture(t, n))), complete: setup.complete ?? true };
      },
      moveToTrash: async (path) => {
        if (path.endsWith('locked.png')) throw '无法将「locked.png」移到回收站：权限不够。文件保留在原处';
        files.delete(path);
        trashed.push(path);
      },
    },
    notices: {
      info: (text) => said.push(text),
      error: (text) => said.push(`error: ${text}`),
      offer: (text, action) => offers.push({ text, action }),
    },
    settings: { value: { imageAssetDir: setup.assetDir ?? 'assets', offerTrashUnusedPictures: setup.offer ?? true } },
    workspaceFolder: () => setup.workspace ?? null,
    currentText: () => current,
  });
  pictures.taken(DOC, setup.opened);
  return {
    pictures,
    offers,
    said,
    searched,
    trashed,
    files,
    edit: (text: string) => (current = text),
    save: (text = setup.saved) => pictures.written(DOC, text, DOC),
  };
}

describe('the offer after a save', () => {
  const cases: [string, Setup, string | null][] = [
    ['a picture removed and used nowhere', { opened: '![c](assets/cat.png)\n', saved: 'gone\n' }, '「cat.png」已不再被任何文档引用，移到回收站？'],
    [
      'two pictures removed',
      { opened: '![](assets/cat.png) ![](<assets/dog.png> "d")\n', saved: '' },
      '2 张图片已不再被任何文档引用，移到回收站？',
    ],
    [
      'a percent-escaped target',
      { opened: '![](assets/my%20cat.png)\n', saved: '', files: ['/w/notes/assets/my cat.png'] },
      '「my cat.png」已不再被任何文档引用，移到回收站？',
    ],
    ['an <img> removed', { opened: '<img src="./assets/cat.png">\n', saved: '' }, '「cat.png」已不再被任何文档引用，移到回收站？'],
    ['still named elsewhere', { opened: '![](assets/cat.png)\n', saved: '', others: { '/w/notes/b.md': '![](assets/cat.png)' } }, null],
    ['still mentioned by the document itself', { opened: '![](assets/cat.png)\n', saved: '[the cat](assets/cat.png)\n' }, null],
    ['outside the asset folder', { opened: '![](pics/owl.png)\n', saved: '' }, null],
    ['climbing out of the asset folder', { opened: '![](assets/../pics/owl.png)\n', saved: '' }, null],
    ['a web address', { opened: '![](https://example.com/assets/cat.png)\n', saved: '' }, null],
    ['a picture no longer on disk', { opened: '![](assets/cat.png)\n', saved: '', files: [] }, null],
    ['the setting off', { opened: '![](assets/cat.png)\n', saved: '', offer: false }, null],
    ['a search that could not read everything', { opened: '![](assets/cat.png)\n', saved: '', complete: false }, null],
    ['an asset folder the host refuses', { opened: '![](/abs/cat.png)\n', saved: '', assetDir: '/abs', files: ['/abs/cat.png'] }, null],
  ];

  it.each(cases)('%s', async (_name, setup, offered) => {
    const w = world(setup);
    await w.save();
    expect(w.offers.map((o) => o.text)).toEqual(offered === null ? [] : [offered]);
  });

  it('offers a picture once per document, and again after another document was opened', async () => {
    const w = world({ opened: '![](assets/cat.png)\n', saved: '' });
    await w.save();
    await w.save('![](assets/cat.png)\n');
    await w.save('');
    expect(w.offers).toHaveLength(1);
    w.pictures.taken('/w/notes/other.md', '');
    w.pictures.taken(DOC, '![](assets/cat.png)\n');
    await w.save('');
    expect(w.offers).toHaveLength(2);
  });

  it('offers nothing after a save under a new name: the old file still names the picture', async () => {
    const w = world({ opened: '![](assets/cat.png)\n', saved: '' });
    await w.pictures.written('/w/notes/copy.md', '', DOC);
    expect(w.offers).toEqual([]);
  });

  it('searches the sidebar folder holding the document, else the document folder', async () => {
    const w = world({ opened: '![](assets/cat.png)\n', saved: '', workspace: '/w' });
    await w.save();
    expect(w.searched).toEqual([{ folder: '/w', names: ['cat.png'] }]);
    expect(referenceSearchRoot(DOC, '/elsewhere')).toBe('/w/notes');
    expect(referenceSearchRoot('/w/.drafts/doc.md', '/w')).toBe('/w/.drafts');
    expect(referenceSearchRoot(DOC, null)).toBe('/w/notes');
  });
});

describe('the press', () => {
  it('moves the pictures to the trash and says which', async () => {
    const w = world({ opened: '![](assets/cat.png) ![](assets/dog.png)\n', saved: '' });
    await w.save();
    w.offers[0].action.run();
    await vi.waitFor(() => expect(w.said).toEqual(['已移到回收站：cat.png、dog.png']));
    expect(w.trashed).toEqual([CAT, '/w/notes/assets/dog.png']);
  });

  it('keeps a picture the document names again, and reports a failure with the rest', async () => {
    const locked = '/w/notes/assets/locked.png';
    const w = world({
      opened: '![](assets/cat.png) ![](assets/dog.png) ![](assets/locked.png)\n',
      saved: '',
      files: [CAT, '/w/notes/assets/dog.png', locked],
    });
    await w.save();
    w.edit('![](assets/dog.png)\n');
    w.offers[0].action.run();
    await vi.waitFor(() =>
      expect(w.said).toEqual(['error: 已移到回收站：cat.png；无法将「locked.png」移到回收站：权限不够。文件保留在原处']),
    );
    expect([...w.files]).toEqual(['/w/notes/assets/dog.png', locked]);
  });
});

describe('reading picture targets', () => {
  it('finds images, definitions and <img>, resolved and normalized', () => {
    const text = [
      '![a](assets/a.png "t")',
      '![b](<assets/b c.png>)',
      '![c][ref]',
      '[ref]: ./assets/sub/../c.png',
      "<img alt='d' src='assets/d.png'>",
      '![e](file:///abs/e.png) ![f](data:image/png;base64,AA) ![g](//host/g.png)',
      '![h](assets/h\\_1.png)',
    ].join('\n');
    expect([...picturesNamedBy(text, '/w/notes')]).toEqual([
      '/w/notes/assets/a.png',
      '/w/notes/assets/b c.png',
      '/abs/e.png',
      '/w/notes/assets/h_1.png',
      '/w/notes/assets/c.png',
      '/w/notes/assets/d.png',
    ]);
  });

  it('names one picture or the count', () => {
    expect(offerText([CAT])).toBe('「cat.png」已不再被任何文档引用，移到回收站？');
    expect(offerText([CAT, CAT, CAT])).toBe('3 张图片已不再被任何文档引用，移到回收站？');
  });
});
