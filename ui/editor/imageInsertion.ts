// Pictures into the document: pasted, dropped inside the page, or dropped
// onto the window from the desktop. Each picture is first copied into the
// asset folder by the host; only once the host has answered is its block
// inserted, so a failure never leaves half a picture behind.
import { Extension, type Editor, type Extensions } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { errorText } from '../host/failures';
import type { FileDrop } from '../host/shellServices';
import type { EditorPictureHost } from './environment';
import { extensionForType, isPicturePath, offersText, pictureFilesOf } from './pictureFiles';

export const IMAGE_INSERT_KEY = new PluginKey('qvImageInsert');

export const NO_PROJECT_DIR = '当前文档还没有保存位置，图片无法写入资源目录，请先保存文档';
export const INSERT_FAILED = '插入图片失败：';
export const PASTE_FAILED = '粘贴图片失败：';
export const NO_CLIPBOARD_PICTURE = '剪贴板里没有可用的图片：';
export const DROP_SUBSCRIBE_FAILED = '注册文件拖放监听失败：';
export const copyFailed = (path: string) => `复制图片失败（${path}）：`;

export interface ImageItem {
  src: string;
  alt: string;
}

/**
 * Inserts one image block per item in one step: at `position`, kept inside
 * the document, or in place of the selection.
 */
export function insertImages(editor: Editor, items: readonly ImageItem[], position?: number | null): boolean {
  if (items.length === 0) return false;
  try {
    const nodes = items.map(({ src, alt }) => ({ type: 'image', attrs: { src, alt } }));
    const size = editor.state.doc.content.size;
    const chain = editor.chain().focus();
    if (position == null) return chain.insertContent(nodes).run();
    return chain.insertContentAt(Math.min(Math.max(position, 1), size), nodes).run();
  } catch (error) {
    console.error(INSERT_FAILED, error);
    return false;
  }
}

/** Tells the user in the console and in the window, which is where they look. */
function report(pictures: EditorPictureHost, prefix: string, error?: unknown, warn = false): void {
  const log = warn ? console.warn : console.error;
  if (error === undefined) log(prefix);
  else log(prefix, error);
  pictures.report(error === undefined ? prefix : `${prefix}${errorText(error)}`);
}

/** Saves picture bytes into the asset folder, then inserts their block. */
async function saveAndInsert(
  editor: Editor,
  pictures: EditorPictureHost,
  bytes: Uint8Array,
  extension: string,
  position: number | null,
): Promise<void> {
  const { projectDir, assetDir } = pictures.assetTargets();
  if (!projectDir) {
    report(pictures, NO_PROJECT_DIR, undefined, true);
    return;
  }
  const saved = await pictures.saveImageBytes(bytes, projectDir, extension, assetDir);
  if (!editor.isDestroyed) insertImages(editor, [{ src: saved.relativePath, alt: '' }], position);
}

async function pasteFiles(editor: Editor, pictures: EditorPictureHost, files: File[], position: number | null) {
  for (const file of files) {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await saveAndInsert(editor, pictures, bytes, extensionForType(file.type), position);
    } catch (error) {
      report(pictures, PASTE_FAILED, error);
    }
  }
}

async function pasteClipboardPicture(editor: Editor, pictures: EditorPictureHost, position: number) {
  try {
    const bytes = await pictures.readClipboardImage();
    await saveAndInsert(editor, pictures, bytes, 'png', position);
  } catch (error) {
    report(pictures, NO_CLIPBOARD_PICTURE, error, true);
  }
}

function handlePaste(editor: Editor, pictures: EditorPictureHost, view: EditorView, event: ClipboardEvent): boolean {
  const position = view.state.selection.from;
  const files = pictureFilesOf(event.clipboardData);
  if (files.length > 0) {
    void pasteFiles(editor, pictures, files, position);
    return true;
  }
  if (!pictures.isDesktop() || offersText(event.clipboardData)) return false;
  void pasteClipboardPicture(editor, pictures, position);
  return true;
}

function handleDrop(editor: Editor, pictures: EditorPictureHost, view: EditorView, event: DragEvent): boolean {
  const files = pictureFilesOf(event.dataTransfer);
  if (files.length === 0) return false;
  event.preventDefault();
  const found = view.posAtCoords({ left: event.clientX, top: event.clientY });
  void pasteFiles(editor, pictures, files, found ? found.pos : null);
  return true;
}

/** The document position under a drop point given in device pixels. */
export function dropPosition(view: EditorView, drop: FileDrop, ratio: number): number | null {
  const scale = ratio > 0 ? ratio : 1;
  const { x, y } = drop.position;
  const found = view.posAtCoords({ left: x / scale, top: y / scale }) ?? view.posAtCoords({ left: x, top: y });
  return found ? found.pos : null;
}

async function insertDroppedFiles(editor: Editor, pictures: EditorPictureHost, view: EditorView, drop: FileDrop) {
  const paths = drop.paths.filter(isPicturePath);
  if (paths.length === 0) return;
  const position = dropPosition(view, drop, window.devicePixelRatio);
  const { projectDir, assetDir } = pictures.assetTargets();
  const items: ImageItem[] = [];
  for (const path of paths) {
    if (!projectDir) {
      items.push({ src: path, alt: '' });
      continue;
    }
    try {
      const saved = await pictures.copyImageToAssets(path, projectDir, assetDir);
      items.push({ src: saved.relativePath, alt: saved.fileName });
    } catch (error) {
      report(pictures, copyFailed(path), error);
    }
  }
  if (!editor.isDestroyed) insertImages(editor, items, position);
}

/** Hears the window's file drops for as long as the view lives. */
function desktopDrops(editor: Editor, pictures: EditorPictureHost) {
  return (view: EditorView) => {
    let stop: (() => void) | null = null;
    let destroyed = false;
    pictures
      .onFileDrop((drop) => void insertDroppedFiles(editor, pictures, view, drop))
      .then((unlisten) => {
        if (destroyed) unlisten();
        else stop = unlisten;
      })
      .catch((error) => console.warn(DROP_SUBSCRIBE_FAILED, error));
    return {
      destroy() {
        destroyed = true;
        stop?.();
      },
    };
  };
}

/** Paste and drop of pictures, and the window's file drops, for the editor of `pictures`. */
export function imageInsertionExtensions(pictures: EditorPictureHost): Extensions {
  return [
    Extension.create({
      name: 'imageInsert',
      addProseMirrorPlugins() {
        const editor = this.editor;
        return [
          new Plugin({
            key: IMAGE_INSERT_KEY,
            props: {
              handlePaste: (view, event) => handlePaste(editor, pictures, view, event),
              handleDrop: (view, event) => handleDrop(editor, pictures, view, event as DragEvent),
            },
            view: desktopDrops(editor, pictures),
          }),
        ];
      },
    }),
  ];
}
