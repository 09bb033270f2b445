// Which nodes the delete guard watches, and how it ranks them when one change
// touches several.

/** Nodes whose removal is questioned. */
export const GUARDED_TYPES: ReadonlySet<string> = new Set([
  'table',
  'image',
  'mermaid',
  'codeBlock',
  'listItem',
  'taskItem',
  'blockquote',
  'horizontalRule',
  'mathBlock',
]);

/** Nodes that count even when a deletion only cuts into them across one edge. */
export const CUT_SENSITIVE_TYPES: ReadonlySet<string> = new Set([
  'table',
  'image',
  'mermaid',
  'codeBlock',
  'horizontalRule',
  'mathBlock',
]);

/** Nodes that still ask in the "structural-only" mode. */
export const STRUCTURAL_TYPES: ReadonlySet<string> = new Set(['table', 'image', 'mermaid', 'codeBlock', 'listItem', 'taskItem']);

const PRIORITY: Readonly<Record<string, number>> = {
  table: 0,
  image: 1,
  mermaid: 2,
  listItem: 3,
  taskItem: 3,
  codeBlock: 4,
  blockquote: 5,
  horizontalRule: 5,
  mathBlock: 5,
};

/** Lower ranks first when choosing which hit the question is about. */
export function hitPriority(nodeType: string): number {
  return PRIORITY[nodeType] ?? 9;
}

const TYPE_LABELS: Readonly<Record<string, string>> = {
  table: '表格',
  image: '图片',
  mermaid: 'Mermaid 图表',
  codeBlock: '代码块',
  listItem: '列表项',
  taskItem: '任务项',
  blockquote: '引用块',
  horizontalRule: '分隔线',
  mathBlock: '公式块',
};

/** How the dialog names a node type. */
export function nodeTypeLabel(nodeType: string): string {
  return TYPE_LABELS[nodeType] ?? nodeType;
}
