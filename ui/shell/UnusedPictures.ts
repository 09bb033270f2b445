// Pictures that no longer belong anywhere: after a save, the pictures of the
// document's asset folder that the text named when it was opened (or last
// saved) and names no more, and that no other Markdown file of the folder
// tree mentions, are offered once to the desktop's trash. Never deleted,
// never moved without the writer's press, never offered when in doubt.
import { isPicturePath } from '../editor/pictureFiles';
import type { PictureReferences } from '../host/commands';
import { errorText } from '../host/failures';
import type { OfferingNoticeSink } from './Notices.svelte';
import { baseName, parentDir, samePath } from './paths';
import { assetFolderOf, isInside, mentionsPicture, mentionText, picturesNamedBy, referenceSearchRoot } from './pictureTargets';

export const TRASH_ACTION_LABEL = '移到回收站';

export interface UnusedPictureHost {
  isDesktop(): boolean;
  fileExists(path: string): Promise<boolean>;
  findPictureReferences(folder: string, names: readonly string[]): Promise<PictureReferences>;
  moveToTrash(path: string): Promise<void>;
}

export interface UnusedPictureDeps {
  host: UnusedPictureHost;
  notices: OfferingNoticeSink;
  settings: { readonly value: { imageAssetDir: string; offerTrashUnusedPictures: boolean } };
  /** The folder the sidebar has open. */
  workspaceFolder(): string | null;
  /** The document's text now: a picture it names again by the time of the press stays. */
  currentText(): string;
}

export function offerText(pictures: readonly string[]): string {
  const subject = pictures.length === 1 ? `「${baseName(pictures[0])}」` : `${pictures.length} 张图片`;
  return `${subject}已不再被任何文档引用，移到回收站？`;
}

export class UnusedPictures {
  readonly #deps: UnusedPictureDeps;
  #path: string | null = null;
  // The local pictures the text on disk names, absolute.
  #named = new Set<string>();
  // Offered once in this document's session: a writer who let the offer go
  // is not asked again.
  readonly #offered = new Set<string>();

  constructor(deps: UnusedPictureDeps) {
    this.#deps = deps;
  }

  /** The document now holds `text`: opened, reloaded, new or restored. */
  taken(path: string | null, text: string): void {
    if (!samePath(path, this.#path)) this.#offered.clear();
    this.#path = path;
    this.#named = path ? picturesNamedBy(text, parentDir(path)) : new Set();
  }

  /** `text` was written to `path`. Answers once the offer, if any, is shown. */
  async written(path: string, text: string, previousPath: string | null): Promise<void> {
    // Saved under a new name: the old file still names its pictures.
    if (!samePath(path, previousPath) || !samePath(path, this.#path)) return this.taken(path, text);
    const before = this.#named;
    this.#named = picturesNamedBy(text, parentDir(path));
    const gone = [...before].filter((picture) => !this.#named.has(picture));
    if (gone.length === 0) return;
    const written = mentionText(text);
    const dropped = gone.filter((picture) => !mentionsPicture(written, picture));
    if (dropped.length > 0) await this.#offer(path, dropped);
  }

  async #offer(path: string, dropped: string[]): Promise<void> {
    const { host, settings, notices } = this.#deps;
    if (!settings.value.offerTrashUnusedPictures || !host.isDesktop()) return;
    const assets = assetFolderOf(parentDir(path), settings.value.imageAssetDir);
    if (!assets) return;
    const inside = dropped.filter((p) => isInside(p, assets) && isPicturePath(p) && !this.#offered.has(p));
    const unused = await this.#unusedOf(path, inside);
    // The document moved on while the disk was read.
    if (unused.length === 0 || !samePath(path, this.#path)) return;
    for (const picture of unused) this.#offered.add(picture);
    notices.offer(offerText(unused), { label: TRASH_ACTION_LABEL, run: () => void this.#trash(unused) });
  }

  /** The pictures still on disk that no Markdown file of the tree mentions; none when the search is unsure. */
  async #unusedOf(path: string, pictures: string[]): Promise<string[]> {
    const { host } = this.#deps;
    if (pictures.length === 0) return [];
    const present = await Promise.all(pictures.map((p) => host.fileExists(p).catch(() => false)));
    const existing = pictures.filter((_, index) => present[index]);
    if (existing.length === 0) return [];
    try {
      const root = referenceSearchRoot(path, this.#deps.workspaceFolder());
      const search = await host.findPictureReferences(root, [...new Set(existing.map(baseName))]);
      if (!search.complete) return [];
      const mentioned = new Set(search.referenced);
      return existing.filter((picture) => !mentioned.has(baseName(picture)));
    } catch (error) {
      console.warn('[quirevale] the search for other documents naming the pictures failed; nothing offered', errorText(error));
      return [];
    }
  }

  async #trash(pictures: string[]): Promise<void> {
    const { host, notices } = this.#deps;
    const text = mentionText(this.#deps.currentText());
    const moved: string[] = [];
    const failures: string[] = [];
    for (const picture of pictures) {
      if (mentionsPicture(text, picture)) continue;
      try {
        await host.moveToTrash(picture);
        moved.push(baseName(picture));
      } catch (error) {
        failures.push(errorText(error));
      }
    }
    const movedText = moved.length > 0 ? `已移到回收站：${moved.join('、')}` : '';
    if (failures.length > 0) notices.error([movedText, ...failures].filter((part) => part !== '').join('；'));
    else if (movedText) notices.info(movedText);
    else notices.info('图片又被文档引用，未移到回收站');
  }
}
