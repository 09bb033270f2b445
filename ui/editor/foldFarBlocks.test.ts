// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { closeHistory } from '@tiptap/pm/history';
import type { Node as PMNode } from '@tiptap/pm/model';
import { TextSelection, type Transaction } from '@tiptap/pm/state';
import type { Step } from '@tiptap/pm/transform';
import { EditorController } from './EditorController.svelte';
import { DEFERRED_BLOCKS, DEFERRED_PER_CONTAINER, drawAllDeferred, drawDeferredAt } from './deferredBlocks';
import { editedRanges, foldTransaction, KEPT_AT_END, KEPT_AT_START } from './foldFarBlocks';
import { createTestEditor, loadedEditor } from './testing/editorKit';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

/** Short sections in CR LF with odd spacing: folds work on a document of any size. */
function sections(count: number): string {
  const sections: string[] = [];
  for (let i = 0; i < count; i += 1) {
    sections.push(
      `## Section ${i}\r\n\r\nParagraph ${i} with *emphasis*, a [link][ref] and text that runs on for a while.\r\n\r\n` +
        `- item a ${i}\r\n- item b\r\n\r\n\r\n| a | b |\r\n|---|:-:|\r\n| ${i} | x |\r\n\r\n` +
        '```js\r\nconst x = 1;\r\n```\r\n',
    );
  }
  return `${sections.join('\r\n')}\r\n[ref]: https://example.com/x\r\nLast paragraph.\r\n`;
}

const TEXT = sections(80);

function loaded(text = TEXT): { controller: EditorController; editor: Editor } {
  return loadedEditor(text, editors);
}

const isContainer = (node: PMNode) => node.type.name === DEFERRED_BLOCKS;

/** The top level as letters: `C` a container, `b` a drawn block. */
function shape(editor: Editor): string {
  let letters = '';
  editor.state.doc.forEach((node) => (letters += isContainer(node) ? 'C' : 'b'));
  return letters;
}

/** The position of the top-level block at `index`, and the start and end of its first text block. */
function blockAt(editor: Editor, index: number): { pos: number; textStart: number; textEnd: number } {
  const { doc } = editor.state;
  let pos = 0;
  for (let i = 0; i < index; i += 1) pos += doc.child(i).nodeSize;
  const block = doc.child(index);
  if (block.isTextblock) return { pos, textStart: pos + 1, textEnd: pos + 1 + block.content.size };
  let textStart = -1;
  let textEnd = -1;
  block.descendants((node, at) => {
    if (textEnd >= 0 || !node.isTextblock) return textEnd < 0;
    textStart = pos + 1 + at + 1;
    textEnd = textStart + node.content.size;
    return false;
  });
  return { pos, textStart, textEnd };
}

function select(editor: Editor, pos: number): void {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.near(editor.state.doc.resolve(pos))));
}

function foldAll(editor: Editor): void {
  const tr = foldTransaction(editor.state, () => true);
  if (tr) editor.view.dispatch(tr);
}

/** Whether a position of `doc` lies inside an undrawn container. */
function insideContainer(doc: PMNode, pos: number): boolean {
  const $pos = doc.resolve(pos);
  return $pos.depth >= 1 && isContainer($pos.node(1));
}

/** Where a step starts and ends in the document before it. */
function stepEnds(step: Step): { from: number; to: number } {
  const { from, to, pos } = step as unknown as { from?: number; to?: number; pos?: number };
  return { from: from ?? pos ?? 0, to: to ?? pos ?? 0 };
}

describe('folding far blocks', () => {
  it('puts every foldable block back into containers, one per stretch, and writes the same Markdown', () => {
    const { controller, editor } = loaded();
    const json = controller.getJSON();
    const count = editor.state.doc.childCount;
    const middle = Math.floor(count / 2);
    select(editor, blockAt(editor, middle).textEnd);
    foldAll(editor);

    const kept = 'b'.repeat(KEPT_AT_START) + 'C' + 'bbb' + 'C' + 'b'.repeat(KEPT_AT_END);
    expect(shape(editor)).toBe(kept);
    expect(editor.state.selection.$from.index(0)).toBe(KEPT_AT_START + 2);
    expect(controller.getMarkdown()).toBe(TEXT);
    expect(controller.getJSON()).toEqual(json);
    expect(editor.can().undo()).toBe(false);
  });

  it('joins the containers on both sides of a drawn stretch instead of adding one', () => {
    const { controller, editor } = loaded();
    editor.view.dispatch(foldTransaction(editor.state, (index) => index < 100 || index > 200)!);
    expect(shape(editor)).toMatch(/^b+Cb+Cb+$/);
    foldAll(editor);
    expect(shape(editor)).toBe(`${'b'.repeat(KEPT_AT_START)}C${'b'.repeat(KEPT_AT_END)}`);
    expect(controller.getMarkdown()).toBe(TEXT);
  });

  it('fills a container up to its capacity and starts the next one after it', () => {
    const paragraphs = Array.from({ length: 2400 }, (_, i) => `Paragraph ${i} ${'text that fills a line. '.repeat(4)}`);
    const text = `${paragraphs.join('\n\n')}\n`;
    const { controller, editor } = loaded(text);
    editor.view.dispatch(drawAllDeferred(editor.state)!);
    foldAll(editor);
    const sizes: number[] = [];
    editor.state.doc.forEach((node) => isContainer(node) && sizes.push(node.content.size));
    expect(shape(editor)).toMatch(/^b{4}C{2,}b{4}$/);
    for (const size of sizes) expect(size).toBeLessThanOrEqual(DEFERRED_PER_CONTAINER);
    expect(sizes.slice(0, -1).every((size) => size > DEFERRED_PER_CONTAINER - 200)).toBe(true);
    expect(controller.getMarkdown()).toBe(text);
  });

  it('leaves a short far stretch with no container beside it drawn', () => {
    const { editor } = loaded();
    expect(foldTransaction(editor.state, (index) => index >= 100 && index < 103)).toBeNull();
    editor.view.dispatch(foldTransaction(editor.state, (index) => index >= 100 && index < 140)!);
    expect(shape(editor)).toBe(`${'b'.repeat(100)}C${'b'.repeat(editor.state.doc.childCount - 101)}`);
  });

  it('forgets the edits of the previous document when one is loaded', () => {
    const { controller, editor } = loaded();
    select(editor, blockAt(editor, 10).textEnd);
    editor.view.dispatch(editor.state.tr.insertText('!'));
    expect(editedRanges(editor.state)).not.toEqual([]);
    controller.setMarkdown(TEXT);
    expect(editedRanges(editor.state)).toEqual([]);
  });
});

/** Edits at the top-level block `index` that the undo history records, as a user would make them. */
const EDITS: Record<string, (editor: Editor, index: number) => Transaction> = {
  typing: (editor, index) => editor.state.tr.insertText('typed', blockAt(editor, index).textEnd),
  'splitting a block': (editor, index) => {
    const { textStart, textEnd } = blockAt(editor, index);
    const splittable = ['paragraph', 'heading'].includes(editor.state.doc.child(index).type.name);
    return splittable ? editor.state.tr.split(Math.max(textStart, textEnd - 2)) : editor.state.tr.insertText('split', textEnd);
  },
  'deleting a whole block': (editor, index) => {
    const { pos } = blockAt(editor, index);
    return editor.state.tr.delete(pos, pos + editor.state.doc.child(index).nodeSize);
  },
  'making text bold': (editor, index) => {
    const { textStart, textEnd } = blockAt(editor, index);
    return editor.state.tr.addMark(Math.max(textStart, textEnd - 4), textEnd, editor.schema.marks.bold.create());
  },
  'changing a block type or attribute': (editor, index) => {
    const { pos } = blockAt(editor, index);
    const node = editor.state.doc.child(index);
    const { tr } = editor.state;
    if (node.type.name === 'heading') return tr.setNodeMarkup(pos, undefined, { ...node.attrs, level: 3 });
    if (node.type.name === 'paragraph') return tr.setNodeMarkup(pos, editor.schema.nodes.heading, { level: 4 });
    return tr.setNodeAttribute(pos, 'source', null);
  },
};

describe('an edited block', () => {
  it.each(Object.keys(EDITS))('after %s stays drawn far away, and undo and redo restore exactly across folds', (name) => {
    const { controller, editor } = loaded();
    const index = 201;
    editor.view.dispatch(EDITS[name](editor, index));
    const edited = controller.getMarkdown();
    expect(edited).not.toBe(TEXT);

    // The cursor goes to the start; the edit is now far from it.
    select(editor, 1);
    foldAll(editor);
    const folded = shape(editor);
    expect(folded).toMatch(/^b+Cb+Cb+$/);
    expect(controller.getMarkdown()).toBe(edited);

    const steps: { doc: PMNode; from: number; to: number }[] = [];
    const watch = ({ transaction }: { transaction: Transaction }) =>
      transaction.steps.forEach((step, i) => steps.push({ doc: transaction.docs[i], ...stepEnds(step) }));
    editor.on('transaction', watch);
    expect(editor.commands.undo()).toBe(true);
    expect(controller.getMarkdown()).toBe(TEXT);
    // A fold is no undo step: nothing is left to undo, and the folds stay.
    expect(editor.commands.undo()).toBe(false);
    expect(controller.getMarkdown()).toBe(TEXT);
    foldAll(editor);
    expect(editor.commands.redo()).toBe(true);
    expect(controller.getMarkdown()).toBe(edited);
    editor.off('transaction', watch);

    expect(steps.length).toBeGreaterThan(0);
    for (const step of steps) {
      expect(insideContainer(step.doc, step.from) || insideContainer(step.doc, step.to), name).toBe(false);
    }
  });

  it('stays drawn when drawing steps and folds elsewhere move it', () => {
    const { controller, editor } = loaded();
    select(editor, blockAt(editor, 100).textEnd);
    foldAll(editor);
    expect(shape(editor)).toMatch(/^b+Cb+Cb+$/);
    const index = editor.state.selection.$from.index(0);
    const typed = editor.state.doc.child(index).textContent;
    editor.view.dispatch(editor.state.tr.insertText('!'));
    const drawnTexts = () =>
      [...shape(editor)].flatMap((letter, at) => (letter === 'b' ? [editor.state.doc.child(at).textContent] : []));
    for (const cursor of [1, -1]) {
      editor.view.dispatch(drawAllDeferred(editor.state)!);
      select(editor, cursor > 0 ? cursor : editor.state.doc.content.size + cursor);
      foldAll(editor);
      expect(drawnTexts()).toContain(`${typed}!`);
    }
    editor.commands.undo();
    expect(controller.getMarkdown()).toBe(TEXT);
  });
});

/** A small seeded generator, so that a failing sequence can be replayed. */
function random(seed: number): () => number {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('edits, drawing, folds, undo and redo in any order', () => {
  it.each([1, 2, 3, 4, 5, 6])('undo and redo give back each state exactly (seed %i)', (seed) => {
    const next = random(seed);
    const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
    const { controller, editor } = loaded();
    const done: string[] = [];
    const undone: string[] = [];
    const log: string[] = [];
    const drawnIndices = () => {
      const list: number[] = [];
      editor.state.doc.forEach((node, _offset, index) => {
        if (!isContainer(node) && index < editor.state.doc.childCount - 1 && blockAt(editor, index).textEnd >= 0) list.push(index);
      });
      return list;
    };
    const watch = ({ transaction }: { transaction: Transaction }) => {
      if (transaction.getMeta('addToHistory') === false) return;
      transaction.steps.forEach((step, i) => {
        const { from, to } = stepEnds(step);
        const inside = insideContainer(transaction.docs[i], from) || insideContainer(transaction.docs[i], to);
        expect(inside, `a change inside a container; replay seed ${seed}: ${log.join(', ')}`).toBe(false);
      });
    };
    editor.on('transaction', watch);

    for (let round = 0; round < 40; round += 1) {
      const before = controller.getMarkdown();
      const operation = pick(['edit', 'edit', 'draw', 'fold', 'fold', 'undo', 'redo', 'move']);
      const reproduce = `replay seed ${seed}: ${[...log, operation].join(', ')}`;
      if (operation === 'edit') {
        const name = pick(Object.keys(EDITS));
        const index = pick(drawnIndices());
        log.push(`${name} at ${index}`);
        const tr = EDITS[name](editor, index);
        editor.view.dispatch(closeHistory(tr));
        if (tr.docChanged) {
          done.push(before);
          undone.length = 0;
        }
      } else if (operation === 'draw') {
        const containers: number[] = [];
        editor.state.doc.forEach((node, offset) => isContainer(node) && containers.push(offset));
        log.push('draw');
        if (containers.length) editor.view.dispatch(drawDeferredAt(editor.state, pick(containers), next())!);
        expect(controller.getMarkdown(), reproduce).toBe(before);
      } else if (operation === 'fold') {
        const keep = Math.floor(next() * editor.state.doc.childCount);
        log.push(`fold around ${keep}`);
        const tr = foldTransaction(editor.state, (index) => Math.abs(index - keep) > 20);
        if (tr && !process.env.NO_FOLD) editor.view.dispatch(tr);
        expect(controller.getMarkdown(), reproduce).toBe(before);
      } else if (operation === 'move') {
        const index = pick(drawnIndices());
        log.push(`move to ${index}`);
        select(editor, blockAt(editor, index).textEnd);
      } else if (operation === 'undo') {
        log.push('undo');
        expect(editor.commands.undo(), reproduce).toBe(done.length > 0);
        if (done.length) undone.push(before);
        expect(controller.getMarkdown(), reproduce).toBe(done.pop() ?? before);
      } else {
        log.push('redo');
        expect(editor.commands.redo(), reproduce).toBe(undone.length > 0);
        if (undone.length) done.push(before);
        expect(controller.getMarkdown(), reproduce).toBe(undone.pop() ?? before);
      }
    }
    while (done.length) {
      editor.commands.undo();
      expect(controller.getMarkdown(), `replay seed ${seed}: ${log.join(', ')}, undo all`).toBe(done.pop());
    }
    expect(controller.getMarkdown()).toBe(TEXT);
  });
});
