// Marks in the margin beside the top-level blocks that differ from the file
// as last committed. The page compares and hands the result over with the
// nodes it compared; a mark belongs to its node, so it follows the block
// through edits and through being folded away and drawn again, until the
// next comparison replaces every mark. A changed or new block is drawn with
// a bar at its left edge; blocks removed since the commit with a notch where
// they stood. A click on either shows what the commit held there.
import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { DEFERRED_BLOCKS, DRAWING_META } from '../deferredBlocks';
import type { CommittedBlockView } from '../environment';
import { CHANGE_MARK_LABELS, changeMarksKey, type BlockMark, type ChangeMarksState, type MarkSpec } from './changeMarkState';
import { listenToGutter } from './gutterPointer';

function removedNotch(mark: BlockMark, show: (mark: BlockMark, element: Element) => void): HTMLElement {
  const notch = document.createElement('div');
  notch.className = 'qv-change-removed';
  notch.contentEditable = 'false';
  const button = document.createElement('button');
  button.type = 'button';
  button.tabIndex = -1;
  button.className = 'qv-change-removed__notch';
  button.title = CHANGE_MARK_LABELS.removed;
  button.setAttribute('aria-label', CHANGE_MARK_LABELS.removed);
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => show(mark, button));
  notch.append(button);
  return notch;
}

function decorate(
  doc: PMNode,
  marks: WeakMap<PMNode, BlockMark>,
  trailing: BlockMark | null,
  show: (mark: BlockMark, element: Element) => void,
): DecorationSet {
  const list: Decoration[] = [];
  const notch = (pos: number, mark: BlockMark, side: number, spec: MarkSpec) =>
    Decoration.widget(pos, () => removedNotch(mark, show), { side, ignoreSelection: true, stopEvent: () => true, ...spec });
  doc.forEach((node, offset) => {
    const mark = node.type.name === DEFERRED_BLOCKS ? undefined : marks.get(node);
    if (!mark) return;
    if (mark.kind === 'removed') list.push(notch(offset, mark, -1, { mark }));
    else list.push(Decoration.node(offset, offset + node.nodeSize, { class: `qv-change qv-change--${mark.kind}` }, { mark }));
  });
  if (trailing) list.push(notch(doc.content.size, trailing, 1, { mark: trailing, trailing: true }));
  return DecorationSet.create(doc, list);
}

/** Keeps, for the nodes the marks sit on now (edited ones too), which mark is theirs. */
function rememberDrawnMarks(value: ChangeMarksState, doc: PMNode): void {
  for (const decoration of value.decorations.find()) {
    const spec = decoration.spec as MarkSpec;
    if (spec.trailing) continue;
    const node = spec.mark.kind === 'removed' ? doc.resolve(decoration.from).nodeAfter : doc.nodeAt(decoration.from);
    if (node) value.marks.set(node, spec.mark);
  }
}

function changeMarksPlugin(show: (view: CommittedBlockView) => void): Plugin<ChangeMarksState> {
  const showMark = (mark: BlockMark, element: Element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    show({ ...mark, anchor: { left, top, right, bottom } });
  };
  return new Plugin<ChangeMarksState>({
    key: changeMarksKey,
    state: {
      init: () => ({ marks: new WeakMap(), trailing: null, decorations: DecorationSet.empty }),
      apply(tr, value, oldState, newState) {
        const update = tr.getMeta(changeMarksKey) as Pick<ChangeMarksState, 'marks' | 'trailing'> | undefined;
        if (update) return { ...update, decorations: decorate(newState.doc, update.marks, update.trailing, showMark) };
        if (!tr.docChanged) return value;
        // Drawing moves blocks in and out of the top level, where marks are
        // drawn: they are laid out again from the nodes.
        if (tr.getMeta(DRAWING_META)) {
          rememberDrawnMarks(value, oldState.doc);
          return { ...value, decorations: decorate(newState.doc, value.marks, value.trailing, showMark) };
        }
        return { ...value, decorations: value.decorations.map(tr.mapping, tr.doc) };
      },
    },
    props: {
      decorations: (state) => changeMarksKey.getState(state)?.decorations,
    },
    view: (view: EditorView) => ({ destroy: listenToGutter(view, showMark) }),
  });
}

export interface ChangeMarksOptions {
  show: (view: CommittedBlockView) => void;
}

export const ChangeMarks = Extension.create<ChangeMarksOptions>({
  name: 'changeMarks',

  addOptions() {
    return { show: () => {} };
  },

  addProseMirrorPlugins() {
    return [changeMarksPlugin(this.options.show)];
  },
});
