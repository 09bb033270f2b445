// The small language label in a code block's corner. It is a widget, never
// part of the document, and is kept up to date from the ranges each change
// touched, so typing costs no walk over the document.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { changedRanges, drawnCodeBlocks, type CodeBlockAt } from './codeBlocks';

export const codeBlockLanguageKey = new PluginKey<DecorationSet>('qvCodeBlockLanguage');

function label(language: string): HTMLElement {
  const element = document.createElement('span');
  element.className = 'qv-code-lang';
  element.contentEditable = 'false';
  element.setAttribute('data-testid', 'code-block-lang');
  element.textContent = language;
  return element;
}

function labelsOf(blocks: readonly CodeBlockAt[]): Decoration[] {
  const labels: Decoration[] = [];
  for (const { node, pos } of blocks) {
    const language = String(node.attrs.language ?? '').trim();
    if (language === '') continue;
    labels.push(Decoration.widget(pos + 1, () => label(language), { side: -1, key: `lang:${language}`, ignoreSelection: true }));
  }
  return labels;
}

function relabel(labels: DecorationSet, tr: Transaction): DecorationSet {
  let next = labels.map(tr.mapping, tr.doc);
  for (const [from, to] of changedRanges(tr)) {
    const blocks = drawnCodeBlocks(tr.doc, from, Math.max(from + 1, to));
    if (blocks.length === 0) continue;
    const start = blocks[0].pos;
    const last = blocks[blocks.length - 1];
    next = next.remove(next.find(start, last.pos + last.node.nodeSize)).add(tr.doc, labelsOf(blocks));
  }
  return next;
}

export const CodeBlockLanguage = Extension.create({
  name: 'codeBlockLanguage',

  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: codeBlockLanguageKey,
        state: {
          init: (_config, state) => DecorationSet.create(state.doc, labelsOf(drawnCodeBlocks(state.doc))),
          apply: (tr, labels) => (tr.docChanged ? relabel(labels, tr) : labels),
        },
        props: {
          decorations: (state) => codeBlockLanguageKey.getState(state),
        },
      }),
    ];
  },
});

