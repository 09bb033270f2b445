// The toolbar's picture button: pick a picture, have the host copy it into
// the asset folder beside the document (or the open folder), insert it.
import { insertImages } from '../editor/imageInsertion';
import { errorText } from '../host/failures';
import { PICKER_ACTIONS } from '../host/preview';
import type { ActionContext } from './actionContext';

export const NO_PICTURE_TARGET = '请先保存文档或打开文件夹，图片需要复制到文档旁的资源目录';

export const PICTURE_FILTER = { name: '图片', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg'] };

export async function insertPictureFromPicker(context: ActionContext): Promise<void> {
  const { session, workspace, settings, pictures, notices, controller } = context;
  const target = session.directory ?? workspace.folder;
  if (!target) {
    notices.error(NO_PICTURE_TARGET);
    return;
  }
  try {
    const source = await pictures.pickFile({
      title: '插入图片',
      filters: [PICTURE_FILTER],
      previewAction: PICKER_ACTIONS.pickImage,
    });
    if (!source) return;
    const saved = await pictures.copyImageToAssets(source, target, settings.value.imageAssetDir);
    const editor = controller.editor;
    if (!editor || !insertImages(editor, [{ src: saved.relativePath, alt: saved.fileName }])) {
      throw '编辑器尚未就绪';
    }
    notices.info(`已插入图片 ${saved.fileName}`);
  } catch (error) {
    notices.error(`插入图片失败：${errorText(error)}`);
  }
}
