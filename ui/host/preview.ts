// What the page answers when it runs without the desktop host (preview mode):
// every host facility fails at once with a fixed message naming the action.

/** Action words of the host commands, as the refusal names them. */
export const COMMAND_ACTIONS: Readonly<Record<string, string>> = {
  get_app_dirs: '读取应用目录',
  read_file: '读取本地文件',
  write_file: '写入本地文件',
  list_dir: '列出目录内容',
  watch_file: '监听文件变化',
  unwatch_file: '取消监听文件变化',
  git_status: '读取 Git 状态',
  git_commit: '执行 Git 提交',
  git_diff: '读取 Git 差异',
  git_stage: '暂存 Git 改动',
  git_unstage: '取消暂存 Git 改动',
  git_stage_all: '暂存全部 Git 改动',
  git_head_text: '读取已提交的文件',
  export_html: '导出 HTML',
  export_pdf: '导出 PDF',
  // Commands the page only reaches in desktop mode; named so a stray call
  // still tells the user what could not be done.
  create_dir: '创建目录',
  file_exists: '检查文件是否存在',
  find_picture_references: '查找图片的引用',
  render_mermaid: '调用 Mermaid 渲染器',
  get_cached_render: '读取渲染缓存',
  put_cached_render: '写入渲染缓存',
  write_journal: '保存未保存修改的日志',
  remove_journal: '删除未保存修改的日志',
  read_journal: '读取未保存修改的日志',
};

/** Action words of the window shell's pickers. */
export const PICKER_ACTIONS = {
  openMarkdown: '打开本地文件',
  saveMarkdown: '保存本地文件',
  pickFolder: '选择文件夹',
  saveExport: '保存导出文件',
  pickImage: '选择图片',
  pickExecutable: '选择可执行文件',
} as const;

/** The picture commands refuse with their own text. */
export const IMAGE_PREVIEW_REFUSAL = '图片落盘需要在 Quirevale 桌面应用中运行，当前浏览器环境不支持写入本地文件';

export const IMAGE_COMMANDS: ReadonlySet<string> = new Set([
  'save_image_bytes',
  'copy_image_to_assets',
  'image_dimensions',
]);

export function previewRefusal(action: string): string {
  return `浏览器环境无法${action}，请在 Quirevale 桌面应用中使用`;
}

/** The refusal a host command meets in preview mode. */
export function previewCommandRefusal(command: string): string {
  if (IMAGE_COMMANDS.has(command)) return IMAGE_PREVIEW_REFUSAL;
  return previewRefusal(COMMAND_ACTIONS[command] ?? `执行 ${command}`);
}
