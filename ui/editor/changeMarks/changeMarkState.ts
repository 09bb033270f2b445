// What the change marks hold: a mark per block node, and how the page sets them.
import type { Node as PMNode } from '@tiptap/pm/model';
import { PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { DecorationSet } from '@tiptap/pm/view';
import type { BlockChange } from '../../codec/compare/blockChanges';

export type BlockMark = Pick<BlockChange, 'kind' | 'committed'>;

export interface ChangeMarksState {
  /** The mark of each block node; nodes edited since keep theirs through the decorations. */
  marks: WeakMap<PMNode, BlockMark>;
  /** Blocks removed from the end of the file. */
  trailing: BlockMark | null;
  decorations: DecorationSet;
}

export interface MarkSpec {
  mark: BlockMark;
  trailing?: boolean;
}

export const changeMarksKey = new PluginKey<ChangeMarksState>('qvChangeMarks');

export const CHANGE_MARK_LABELS: Readonly<Record<BlockMark['kind'], string>> = {
  added: '新加的内容（点击查看）',
  changed: '自上次提交后改过（点击查看提交时的内容）',
  removed: '这里删去了已提交的内容（点击查看）',
};

/** What to dispatch to show `changes`, found among `nodes` (the blocks that were compared, in order). */
export function setChangeMarks(tr: Transaction, nodes: readonly PMNode[], changes: readonly BlockChange[]): Transaction {
  const marks = new WeakMap<PMNode, BlockMark>();
  let trailing: BlockMark | null = null;
  for (const { index, kind, committed } of changes) {
    if (index < nodes.length) marks.set(nodes[index], { kind, committed });
    else trailing = { kind, committed };
  }
  return tr.setMeta(changeMarksKey, { marks, trailing }).setMeta('addToHistory', false);
}

/** The marks drawn now: the drawn blocks that carry one, in document order. */
export function drawnChangeMarks(state: EditorState): { pos: number; mark: BlockMark; trailing: boolean }[] {
  const decorations = changeMarksKey.getState(state)?.decorations;
  return (decorations?.find() ?? []).map((decoration) => {
    const spec = decoration.spec as MarkSpec;
    return { pos: decoration.from, mark: spec.mark, trailing: spec.trailing === true };
  });
}
