// Find and replace in the document. The page reaches it through these
// commands and `findStatus`; the bar itself is the page's.
import { Extension } from '@tiptap/core';
import { Plugin } from '@tiptap/pm/state';
import { applyFind, CLOSED, findKey, findState, type FindState } from './findState';
import { FindView } from './findView';

export { findNext, findPrevious, findStatus, replaceAll, replaceCurrent, setFindOptions, type FindStatus } from './findCommands';
export { findPattern, type FindOptions } from './findPattern';
export { EXPRESSION_TOO_SLOW, ExpressionTrial, TRIAL_MS } from './expressionTrial';
export { FIND_DELAY_MS } from './findView';

/** The search's state, its decorations, and the view that searches after a pause. */
export function findPlugin(): Plugin<FindState> {
  return new Plugin<FindState>({
    key: findKey,
    state: {
      init: () => CLOSED,
      apply: (tr, prev) => applyFind(tr, prev, tr.doc),
    },
    props: {
      decorations: (state) => findState(state).decorations,
    },
    view: (view) => new FindView(view),
  });
}

export const FindInDocument = Extension.create({
  name: 'findInDocument',
  addProseMirrorPlugins() {
    return [findPlugin()];
  },
});
