// The page's action table. The toolbar, the window's keys and the editor's
// keys read it; a new action is one more entry here.
import type { ChainedCommands } from '@tiptap/core';
import { chainCommand } from '../editor/editorCommand';
import { isInLink, removeLinkCommand } from '../editor/linkEditing';
import { insertFormulaFromSelection } from '../editor/formulaInsertion';
import { MERMAID_SAMPLE } from '../editor/mermaid';
import { selectionLink } from '../editor/selectionLink';
import type { Action } from './action';
import type { ActionContext } from './actionContext';
import { insertPictureFromPicker } from './pictureFromPicker';
import { tableActions } from './tableActions';

type Chain = (chain: ChainedCommands) => ChainedCommands;

const hasEditor = (context: ActionContext) => context.controller.version >= 0 && context.controller.editor !== null;
const activeNode = (name: string, attrs?: Record<string, unknown>) => (context: ActionContext) =>
  context.controller.version >= 0 && context.controller.isActive(name, attrs);

/** An editor action: a command of the schema, available while the editor exists. */
function editing(id: string, label: string, icon: string, command: Action['command'], extra: Partial<Action> = {}): Action {
  return { id, label, icon, command, enabled: hasEditor, ...extra };
}

const fileActions: Action[] = [
  {
    id: 'new',
    label: '新建文档',
    icon: 'file-plus',
    shortcut: { key: 'n', shift: 'any', where: 'outside-fields', label: 'Ctrl+N' },
    run: async ({ session }) => {
      if (await session.confirmDiscardIfDirty({ kind: 'new' })) session.newDocument();
    },
  },
  {
    id: 'open',
    label: '打开文件…',
    icon: 'folder',
    shortcut: { key: 'o', shift: 'any', where: 'outside-fields', label: 'Ctrl+O' },
    run: ({ session }) => session.openViaDialog(),
  },
  { id: 'open-folder', label: '打开文件夹…', icon: 'panel-left', run: ({ workspace }) => workspace.openFolder() },
  {
    id: 'save',
    label: '保存',
    icon: 'save',
    shortcut: { key: 's', shift: false, where: 'anywhere', label: 'Ctrl+S' },
    run: ({ session }) => session.save(),
  },
  {
    id: 'save-as',
    label: '另存为…',
    icon: 'save',
    shortcut: { key: 's', shift: true, where: 'anywhere', label: 'Ctrl+Shift+S' },
    run: ({ session }) => session.saveAs(),
  },
  {
    id: 'reformat',
    label: '重新格式化文档',
    icon: 'wand',
    tip: '以统一格式重写整篇文档，先预览改动',
    enabled: (context) => hasEditor(context) && context.reformat !== undefined && !context.reformat.busy,
    run: ({ reformat }) => reformat?.start(),
  },
];

const headings: Action[] = [
  [1, 'h1', '一级标题'],
  [2, 'h2', '二级标题'],
  [3, 'h3', '三级标题'],
].map(([level, icon, label]) =>
  editing(`heading-${level}`, label as string, icon as string, chainCommand((c) => c.toggleHeading({ level: level as 1 | 2 | 3 })), {
    active: activeNode('heading', { level }),
  }),
);

const marks: Action[] = (
  [
    ['bold', 'bold', '加粗', '加粗（Ctrl+B）', (c) => c.toggleBold()],
    ['italic', 'italic', '斜体', '斜体（Ctrl+I）', (c) => c.toggleItalic()],
    ['strike', 'strikethrough', '删除线', '删除线', (c) => c.toggleStrike()],
    ['code', 'code', '行内代码', '行内代码（Ctrl+E）', (c) => c.toggleCode()],
    ['highlight', 'highlight', '高亮', '高亮', (c) => c.toggleHighlight()],
    ['underline', 'underline', '下划线', '下划线（Ctrl+U）', (c) => c.toggleUnderline()],
  ] satisfies [string, string, string, string, Chain][]
).map(([mark, icon, label, tip, build]) =>
  editing(mark, label, icon, chainCommand(build), { tip, active: activeNode(mark) }),
);

const blocks: Action[] = (
  [
    ['bulletList', 'list', '无序列表', (c) => c.toggleBulletList()],
    ['orderedList', 'list-ordered', '有序列表', (c) => c.toggleOrderedList()],
    ['taskList', 'task-list', '任务列表', (c) => c.toggleTaskList()],
    ['blockquote', 'quote', '引用块', (c) => c.toggleBlockquote()],
    ['codeBlock', 'code-block', '代码块（Shiki 高亮）', (c) => c.toggleCodeBlock()],
  ] satisfies [string, string, string, Chain][]
).map(([node, icon, label, build]) => editing(node, label, icon, chainCommand(build), { active: activeNode(node) }));

const editActions: Action[] = [
  editing('undo', '撤销', 'undo', chainCommand((c) => c.undo()), {
    tip: '撤销（Ctrl+Z）',
    enabled: (context) => context.controller.version >= 0 && context.controller.canUndo(),
  }),
  editing('redo', '重做', 'redo', chainCommand((c) => c.redo()), {
    tip: '重做（Ctrl+Y）',
    enabled: (context) => context.controller.version >= 0 && context.controller.canRedo(),
  }),
  ...headings,
  ...marks,
  ...blocks,
  editing('horizontalRule', '分隔线', 'minus', chainCommand((c) => c.setHorizontalRule())),
  editing('table', '插入 3×3 表格', 'table', chainCommand((c) => c.insertTable({ rows: 3, cols: 3, withHeaderRow: true }))),
  { id: 'image', label: '插入图片（复制到资源目录）', icon: 'image', run: insertPictureFromPicker },
  {
    id: 'link',
    label: '插入/编辑链接',
    icon: 'link',
    tip: '插入/编辑链接（Ctrl+K）',
    shortcut: { key: 'k', shift: 'any', where: 'outside-fields', label: 'Ctrl+K' },
    enabled: hasEditor,
    run: ({ controller, panels }) => panels.openLinkDialog(selectionLink(controller.editor!.state)),
  },
  editing('unlink', '移除链接', 'eraser', removeLinkCommand, {
    enabled: (context) => hasEditor(context) && isInLink(context.controller.editor!.state),
  }),
  editing('math-inline', '行内公式', 'sigma', insertFormulaFromSelection(false)),
  editing('math-block', '块级公式', 'square-function', insertFormulaFromSelection(true)),
  editing('mermaid', '插入 Mermaid 图表', 'mermaid', chainCommand((c) => c.insertMermaid({ code: MERMAID_SAMPLE, theme: null }))),
];

const viewActions: Action[] = [
  {
    id: 'focus-floating-toolbar',
    label: '转到浮动工具栏',
    tip: '转到选中文字或表格的浮动工具栏（Alt+F10；方向键切换按钮，Esc 回到正文）',
    shortcut: { key: 'f10', shift: false, where: 'outside-fields', modifier: 'alt', label: 'Alt+F10' },
    enabled: ({ floatingToolbars }) => floatingToolbars?.isShown() ?? false,
    run: ({ floatingToolbars }) => floatingToolbars?.focusNext(),
  },
  {
    id: 'focus-mode',
    label: '专注模式',
    icon: 'expand',
    tip: '专注模式（Ctrl+Shift+F）',
    shortcut: { key: 'f', shift: true, where: 'outside-fields', label: 'Ctrl+Shift+F' },
    active: ({ settings }) => settings.value.editor.focusMode,
    run: ({ settings }) => settings.update({ editor: { focusMode: !settings.value.editor.focusMode } }),
  },
  {
    id: 'toggle-sidebar',
    label: '侧边栏',
    icon: 'panel-left',
    tip: '显示/隐藏侧边栏（Ctrl+\\）',
    shortcut: { key: '\\', shift: false, where: 'outside-fields', label: 'Ctrl+\\' },
    active: ({ settings }) => settings.value.sidebar.visible,
    run: ({ settings }) => settings.update({ sidebar: { visible: !settings.value.sidebar.visible } }),
  },
  {
    id: 'outline',
    label: '大纲',
    icon: 'list-tree',
    tip: '显示文档大纲（Ctrl+Shift+T）',
    // Ctrl+Shift+O opens a file, as Ctrl+O does; the editor binds no Ctrl+Shift+T.
    shortcut: { key: 't', shift: true, where: 'outside-fields', label: 'Ctrl+Shift+T' },
    active: ({ settings }) => settings.value.sidebar.visible && settings.value.sidebar.tab === 'outline',
    run: ({ settings }) => settings.update({ sidebar: { visible: true, tab: 'outline' } }),
  },
  {
    id: 'toggle-spellcheck',
    label: '拼写检查',
    icon: 'spell-check',
    tip: '开启/关闭拼写检查（F7）',
    shortcut: { key: 'f7', shift: false, where: 'outside-fields', modifier: 'none', label: 'F7' },
    active: ({ settings }) => settings.value.spellcheck.enabled,
    run: ({ settings }) => settings.update({ spellcheck: { enabled: !settings.value.spellcheck.enabled } }),
  },
  {
    id: 'recent-files',
    label: '最近文件',
    icon: 'search',
    tip: '浏览并筛选全部最近文件（Ctrl+P）',
    shortcut: { key: 'p', shift: false, where: 'outside-fields', label: 'Ctrl+P' },
    run: ({ panels }) => panels.openRecentFilesPanel(),
  },
];

// Find works anywhere, its own fields included: Ctrl+F there selects the query again.
const findActions: Action[] = [
  {
    id: 'find',
    label: '查找',
    icon: 'search',
    tip: '查找（Ctrl+F）',
    shortcut: { key: 'f', shift: false, where: 'anywhere', label: 'Ctrl+F' },
    enabled: (context) => hasEditor(context) && context.find !== undefined,
    run: ({ find }) => find?.show('find'),
  },
  {
    id: 'replace',
    label: '替换',
    icon: 'replace',
    tip: '替换（Ctrl+H）',
    shortcut: { key: 'h', shift: false, where: 'anywhere', label: 'Ctrl+H' },
    enabled: (context) => hasEditor(context) && context.find !== undefined,
    run: ({ find }) => find?.show('replace'),
  },
  {
    id: 'find-next',
    label: '下一个匹配',
    shortcut: { key: 'f3', shift: false, where: 'anywhere', modifier: 'none', label: 'F3' },
    enabled: ({ find }) => find?.isOpen ?? false,
    run: ({ find }) => find?.next(),
  },
  {
    id: 'find-previous',
    label: '上一个匹配',
    shortcut: { key: 'f3', shift: true, where: 'anywhere', modifier: 'none', label: 'Shift+F3' },
    enabled: ({ find }) => find?.isOpen ?? false,
    run: ({ find }) => find?.previous(),
  },
];

export const PAGE_ACTIONS: readonly Action[] = [...fileActions, ...editActions, ...tableActions, ...findActions, ...viewActions];

/** The action with this id; a missing id is a mistake in the page's own code. */
export function actionById(id: string, actions: readonly Action[] = PAGE_ACTIONS): Action {
  const action = actions.find((entry) => entry.id === id);
  if (!action) throw new Error(`The action table has no action "${id}".`);
  return action;
}
