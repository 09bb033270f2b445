// What the settings dialog does besides showing the record: the version
// lines, mmdc detection and choice, the folder pickers, and the writes that
// need more than the store's `update`. The dialog's component only draws it.
import { errorText } from '../host/failures';
import { PICKER_ACTIONS } from '../host/preview';
import type { FileDialogOptions, FolderDialogOptions } from '../host/shellServices';
import type { Notices } from './Notices.svelte';
import type { RenderCacheStore } from './RenderCacheStore.svelte';
import { optionalPath } from './settingsFields';
import type { Settings, SettingsPatch } from './settingsRecord';

export const VERSION_PENDING = '…';
export const VERSION_UNKNOWN = '未知';
export const MESSAGES = {
  versionFailed: '读取应用版本失败',
  notFound: '未在 PATH 中找到 mmdc，可手动填写可执行文件路径（或使用前端渲染）',
} as const;

export interface SettingsDialogDeps {
  settings: {
    readonly value: Settings;
    update(patch: SettingsPatch): Promise<void>;
    reset(): Promise<void>;
  };
  session: { refreshWatch(): void };
  notices: Pick<Notices, 'info' | 'error'>;
  cache: Pick<RenderCacheStore, 'refresh'>;
  host: {
    /** Preview mode answers that nothing was found. */
    detectDiagramTools(sidecar: string | null): Promise<{ mmdc: string | null }>;
    openFileDialog(options: FileDialogOptions): Promise<string | null>;
    pickFolder(options: FolderDialogOptions): Promise<string | null>;
    /** The application's version; "浏览器预览" in preview mode. */
    appVersion(): Promise<string>;
    /** The web engine drawing the page, with its major version. */
    webEngine(): Promise<string>;
  };
  console: Pick<Console, 'warn'>;
}

/** The folder settings the dialog offers a picker for. */
export type FolderSetting = 'imageAssetDir' | 'exportDirectory';

export class SettingsDialogState {
  version = $state(VERSION_PENDING);
  engine = $state(VERSION_PENDING);
  /** The mmdc the last detection found, or null. */
  detected = $state<string | null>(null);
  detecting = $state(false);

  #deps: SettingsDialogDeps;
  // An opening's answers count only while it is the latest.
  #opening = 0;

  constructor(deps: SettingsDialogDeps) {
    this.#deps = deps;
  }

  get value(): Settings {
    return this.#deps.settings.value;
  }

  /** Each opening asks afresh for the cache statistics and the version. */
  opened(): void {
    const opening = ++this.#opening;
    this.detected = null;
    this.detecting = false;
    this.version = VERSION_PENDING;
    this.engine = VERSION_PENDING;
    const { host, console } = this.#deps;
    void this.#deps.cache.refresh();
    host.appVersion().then(
      (version) => {
        if (opening === this.#opening) this.version = version;
      },
      (error) => {
        console.warn(MESSAGES.versionFailed, error);
        if (opening === this.#opening) this.version = VERSION_UNKNOWN;
      },
    );
    host.webEngine().then(
      (engine) => {
        if (opening === this.#opening) this.engine = engine;
      },
      () => {
        if (opening === this.#opening) this.engine = VERSION_UNKNOWN;
      },
    );
  }

  update(patch: SettingsPatch): Promise<void> {
    return this.#deps.settings.update(patch);
  }

  /** The watch follows the setting at once: the open file is watched or let go. */
  async setWatchExternalChanges(on: boolean): Promise<void> {
    await this.#deps.settings.update({ watchExternalChanges: on });
    this.#deps.session.refreshWatch();
  }

  reset(): Promise<void> {
    return this.#deps.settings.reset();
  }

  /** The hint under the mmdc row: the path found, or that a first detection runs. */
  get detectionHint(): { found: string } | { pending: true } | null {
    if (this.detected !== null) return { found: this.detected };
    return this.detecting ? { pending: true } : null;
  }

  /** Looks for mmdc at the configured path, or on PATH when none is set. */
  async detect(): Promise<void> {
    if (this.detecting) return;
    this.detecting = true;
    const { host, notices } = this.#deps;
    try {
      const { mmdc } = await host.detectDiagramTools(optionalPath(this.value.mermaidSidecarPath ?? ''));
      this.detected = mmdc;
      if (mmdc !== null) notices.info(`已检测到 mmdc：${mmdc}`);
      else notices.error(MESSAGES.notFound);
    } catch (error) {
      this.detected = null;
      notices.error(`检测失败：${errorText(error)}`);
    } finally {
      this.detecting = false;
    }
  }

  /** Picks the mmdc program; a cancel changes nothing. */
  async chooseMmdc(): Promise<void> {
    await this.#pick(
      () => this.#deps.host.openFileDialog({ title: '选择 mmdc 可执行文件', filters: [], previewAction: PICKER_ACTIONS.pickExecutable }),
      (path) => ({ mermaidSidecarPath: path }),
    );
  }

  /** Picks the asset folder or the export folder; a cancel changes nothing. */
  async chooseFolder(setting: FolderSetting): Promise<void> {
    await this.#pick(
      () => this.#deps.host.pickFolder({ title: '选择文件夹' }),
      (path) => (setting === 'imageAssetDir' ? { imageAssetDir: path } : { export: { lastDirectory: path } }),
    );
  }

  async #pick(picker: () => Promise<string | null>, patch: (path: string) => SettingsPatch): Promise<void> {
    let chosen: string | null;
    try {
      chosen = await picker();
    } catch (error) {
      this.#deps.notices.error(errorText(error));
      return;
    }
    if (chosen !== null) await this.#deps.settings.update(patch(chosen));
  }
}
