// The situations the guard asks about and the answers each offers, in the
// order the dialog lists them.
import type { ChoiceId, DeleteChoice, SceneId } from './deleteConflict';

const CANCEL: DeleteChoice = { id: 'cancel', label: '取消', hint: '什么都不做，保持文档原样' };

function choice(id: ChoiceId, label: string, hint: string): DeleteChoice {
  return { id, label, hint };
}

const TABLE_ENTIRE = choice('delete-entire', '删除整个表格', '整张表格连同其中的内容一并移除');
const TABLE_EMPTY_LINE = choice('delete-empty-line', '仅删空行', '保留表格，只删掉表格旁边的空行');
const TABLE_AS_TEXT = choice('merge-as-text', '按文本合并', '把表格转成 Markdown 表格文本段落');

export const SCENE_CHOICES: Readonly<Record<SceneId, readonly DeleteChoice[]>> = {
  'table-backspace': [
    TABLE_ENTIRE,
    choice('delete-edge-row', '删除最后一行', '只移除表格的最后一行数据'),
    TABLE_EMPTY_LINE,
    TABLE_AS_TEXT,
    CANCEL,
  ],
  'table-delete': [
    TABLE_ENTIRE,
    choice('delete-edge-row', '删除第一行', '只移除表格的第一行（表头）'),
    TABLE_EMPTY_LINE,
    TABLE_AS_TEXT,
    CANCEL,
  ],
  'list-backspace': [
    choice('delete-entire', '删除此项', '移除当前列表项及其内容'),
    choice('lift-item', '提升层级', '把该项移出列表，成为普通段落'),
    choice('join-with-previous', '合并到上一项', '把内容并入上一个列表项'),
    CANCEL,
  ],
  'code-block-backspace': [
    choice('delete-entire', '删除整个代码块', '代码块连同其中的代码一并移除'),
    choice('delete-last-line', '删除最后一行', '保留代码块，只删掉最后一行'),
    choice('merge-as-text', '合并', '把代码块转成带 ``` 围栏的文本段落'),
    CANCEL,
  ],
  'image-backspace': [
    choice('delete-entire', '删除图片', '移除这张图片'),
    choice('merge-as-text', '按文本删除', '转成 ![说明](路径) 这样的 Markdown 文本'),
    CANCEL,
  ],
  'diagram-backspace': [
    choice('delete-entire', '删除整个图表', '图表连同源码一并移除'),
    choice('merge-as-text', '改为源码块', '转成带 ```mermaid 围栏的源码文本段落'),
    CANCEL,
  ],
  'generic-structural': [choice('delete-entire', '删除整个结构', '把命中的整个结构删除'), CANCEL],
  'several-structures': [choice('delete-all', '全部删除', '按原来的操作删除，这些结构连同选中的其余内容一并移除'), CANCEL],
};

/** The answer Enter gives until another is chosen: the one that keeps everything as it is. */
export const KEEPING_CHOICE: ChoiceId = 'cancel';

/** Answers that delete a whole structure, drawn in the danger style. */
export const DELETING_CHOICES: ReadonlySet<ChoiceId> = new Set(['delete-entire', 'delete-all']);

export const SCENE_TITLES: Readonly<Record<SceneId, string>> = {
  'table-backspace': '表格边界的退格',
  'table-delete': '表格边界的 Delete',
  'list-backspace': '列表项的退格',
  'code-block-backspace': '代码块边界的退格',
  'image-backspace': '图片删除',
  'diagram-backspace': '图表删除',
  'generic-structural': '结构删除',
  'several-structures': '多个结构的删除',
};
