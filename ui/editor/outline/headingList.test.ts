// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { DEFERRED_BLOCKS, drawAllDeferred, drawDeferredAt } from '../deferredBlocks';
import { foldTransaction } from '../foldFarBlocks';
import { cursorAtEndOf, loadedEditor, placeCursor, typeText } from '../testing/editorKit';
import { headingIndexAt, headingsOf, type HeadingList } from './headingList';
import { outlineHeadings } from './outlinePlugin';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) if (!editor.isDestroyed) editor.destroy();
  editors = [];
});

const loaded = (text: string) => loadedEditor(text, editors);
const shown = (list: HeadingList) => list.entries.map((entry) => `${entry.level} ${entry.text}`);

/** The followed list agrees with one read afresh, and each position is its heading's. */
function expectFollowed(editor: Editor): HeadingList {
  const list = outlineHeadings(editor.state);
  const fresh = headingsOf(editor.state.doc);
  expect(shown(list)).toEqual(shown(fresh));
  expect(list.positions).toEqual(fresh.positions);
  return list;
}

describe('the headings of a document', () => {
  const cases: [string, string, string[]][] = [
    ['no headings', 'Just words.\n\n- a list\n', []],
    ['nesting with skipped levels', '# One\n\n### Three\n\ntext\n\n## Two\n\n###### Six\n\n# Again\n', ['1 One', '3 Three', '2 Two', '6 Six', '1 Again']],
    ['setext headings', 'Title\n=====\n\nSub\n---\n', ['1 Title', '2 Sub']],
    ['visible text of formulas, code and emphasis', '# Sum $a+b$ of `x()` and *it*\n', ['1 Sum a+b of x() and it']],
    ['an empty heading', '#\n\n## Next\n', ['1 ', '2 Next']],
    ['headings in a quote or a list are part of that block', '> # Quoted\n\n- # Listed\n\n## Top\n', ['2 Top']],
  ];

  it.each(cases)('%s', (_name, text, expected) => {
    const { editor } = loaded(text);
    expect(shown(expectFollowed(editor))).toEqual(expected);
  });
});

/** Sections well past the size drawn whole, so most headings wait in undrawn containers. */
function largeDocument(sections = 1200): string {
  const parts: string[] = [];
  for (let i = 0; i < sections; i += 1) parts.push(`## Part ${i}\n\nWords of part ${i}, long enough to make a large document of it.\n\n### Detail ${i}\n\nMore.\n`);
  return `# Book\n\n${parts.join('\n')}\nThe end.\n`;
}

function containerPositions(editor: Editor): number[] {
  const found: number[] = [];
  editor.state.doc.forEach((node, offset) => node.type.name === DEFERRED_BLOCKS && found.push(offset));
  return found;
}

describe('headings in undrawn containers', () => {
  it('are listed in order, and drawing or folding them changes positions, never the entries', () => {
    const { editor } = loaded(largeDocument());
    expect(containerPositions(editor).length).toBeGreaterThan(0);
    const first = expectFollowed(editor);
    expect(first.entries.length).toBe(1 + 2 * 1200);
    expect(first.entries[2400]).toEqual({ level: 3, text: 'Detail 1199' });

    editor.view.dispatch(drawDeferredAt(editor.state, containerPositions(editor)[0], 0.5)!);
    expect(expectFollowed(editor).entries).toBe(first.entries);

    editor.view.dispatch(drawAllDeferred(editor.state)!);
    expect(expectFollowed(editor).entries).toBe(first.entries);
    placeCursor(editor, 3);
    const fold = foldTransaction(editor.state, (index) => index > 40);
    expect(fold).not.toBeNull();
    editor.view.dispatch(fold!);
    expect(containerPositions(editor).length).toBeGreaterThan(0);
    expect(expectFollowed(editor).entries).toBe(first.entries);
  });
});

describe('edits', () => {
  type Edit = [string, string, (editor: Editor) => void, string[]];
  const start = '# Title\n\nFirst words.\n\n## Middle\n\nMore words.\n\n### Deep\n';
  const edits: Edit[] = [
    ['typing in a paragraph', start, (e) => (cursorAtEndOf(e, 'First words.'), typeText(e, ' And more.')), ['1 Title', '2 Middle', '3 Deep']],
    ['typing in a heading', start, (e) => (cursorAtEndOf(e, 'Middle'), typeText(e, ' part')), ['1 Title', '2 Middle part', '3 Deep']],
    ['a paragraph made a heading', start, (e) => (cursorAtEndOf(e, 'More words.'), e.commands.setHeading({ level: 4 })), ['1 Title', '2 Middle', '4 More words.', '3 Deep']],
    ['a heading made a paragraph', start, (e) => (cursorAtEndOf(e, 'Middle'), e.commands.setParagraph()), ['1 Title', '3 Deep']],
    ['a heading level changed', start, (e) => (cursorAtEndOf(e, 'Deep'), e.commands.setHeading({ level: 2 })), ['1 Title', '2 Middle', '2 Deep']],
    ['a heading typed as Markdown', start, (e) => (cursorAtEndOf(e, 'First words.'), e.commands.splitBlock(), typeText(e, '## New')), ['1 Title', '2 New', '2 Middle', '3 Deep']],
    ['a stretch across headings deleted', start, (e) => {
      const from = findText(e, 'First');
      const to = findText(e, 'Deep') + 2;
      e.view.dispatch(e.state.tr.delete(from, to));
    }, ['1 Title']],
    ['a heading wrapped in a quote', start, (e) => (cursorAtEndOf(e, 'Middle'), e.commands.wrapIn('blockquote')), ['1 Title', '3 Deep']],
    ['everything replaced', start, (e) => e.commands.setContent('<h2>Only</h2><p>x</p>'), ['2 Only']],
    ['a block inserted before the first heading', start, (e) => e.view.dispatch(e.state.tr.insert(0, e.schema.nodes.paragraph.create(null, e.schema.text('Lead')))), ['1 Title', '2 Middle', '3 Deep']],
  ];

  it.each(edits)('%s', (_name, text, edit, expected) => {
    const { editor } = loaded(text);
    edit(editor);
    expect(shown(expectFollowed(editor))).toEqual(expected);
  });

  it('typing outside headings keeps the very same entries, so nothing redraws', () => {
    const { editor } = loaded(start);
    const before = outlineHeadings(editor.state).entries;
    cursorAtEndOf(editor, 'More words.');
    typeText(editor, ' Typed.');
    editor.commands.undo();
    expect(outlineHeadings(editor.state).entries).toBe(before);
  });

  it('follow random edits exactly as a fresh reading finds them', () => {
    const seed = Number(process.env.OUTLINE_SEED ?? 20261214);
    let state = seed;
    const random = (n: number) => ((state = (state * 1103515245 + 12345) % 2147483648) % n);
    const { editor } = loaded(largeDocument());
    const done: string[] = [];
    for (let round = 0; round < 300; round += 1) {
      const { doc } = editor.state;
      const size = doc.content.size;
      const at = 1 + random(size - 2);
      const kind = random(6);
      if (round === 0) expect(containerPositions(editor).length).toBeGreaterThan(0);
      done.push(`${kind}@${at}`);
      try {
        const tr = editor.state.tr;
        const $at = doc.resolve(at);
        if (kind === 0) tr.insertText('# x', at);
        else if (kind === 1) tr.delete(at, Math.min(size - 1, at + random(60)));
        else if (kind === 2 && $at.parent.isTextblock) tr.setBlockType(at, at, editor.schema.nodes.heading, { level: 1 + random(6) });
        else if (kind === 3 && $at.parent.isTextblock) tr.setBlockType(at, at, editor.schema.nodes.paragraph);
        else if (kind === 4) {
          const container = containerPositions(editor)[0];
          const drawn = container === undefined ? null : drawDeferredAt(editor.state, container, random(100) / 100);
          if (drawn) editor.view.dispatch(drawn);
          continue;
        } else if (kind === 5) {
          editor.view.dispatch(tr.setSelection(TextSelection.near(doc.resolve(at))));
          const fold = foldTransaction(editor.state, () => random(2) === 0);
          if (fold) editor.view.dispatch(fold);
          continue;
        }
        editor.view.dispatch(tr);
      } catch {
        // An edit that does not fit the document there is skipped.
      }
      const list = outlineHeadings(editor.state);
      const fresh = headingsOf(editor.state.doc);
      if (shown(list).join('|') !== shown(fresh).join('|') || list.positions.join() !== fresh.positions.join())
        throw new Error(`the outline strayed after ${done.join(' ')} (seed ${seed}; OUTLINE_SEED=${seed} replays it)`);
    }
  });
});

function findText(editor: Editor, text: string): number {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text!.includes(text)) found = pos + node.text!.indexOf(text);
    return found < 0;
  });
  return found;
}

describe('the heading at the cursor', () => {
  const list: HeadingList = { entries: [], positions: [10, 20, 30] };
  it.each([
    [0, -1],
    [10, -1],
    [11, 0],
    [20, 0],
    [25, 1],
    [31, 2],
    [999, 2],
  ])('at %i is heading %i', (pos, expected) => expect(headingIndexAt(list, pos)).toBe(expected));
  it('is none in a document without headings', () => expect(headingIndexAt({ entries: [], positions: [] }, 5)).toBe(-1));
});

describe('going to a heading', () => {
  it('draws the undrawn blocks holding it and puts the cursor at the start of its text', () => {
    const { controller, editor } = loaded(largeDocument());
    const target = controller.headings().entries.findIndex((entry) => entry.text === 'Detail 900');
    expect(editor.state.doc.resolve(controller.headings().positions[target]).parent.type.name).toBe(DEFERRED_BLOCKS);

    controller.goToHeading(target);
    const pos = controller.headings().positions[target];
    const $pos = editor.state.doc.resolve(pos);
    expect($pos.depth).toBe(0);
    expect(editor.state.doc.nodeAt(pos)?.textContent).toBe('Detail 900');
    expect(editor.state.selection.head).toBe(pos + 1);
    expect(controller.currentHeading()).toBe(target);
    expect(controller.getMarkdown()).toBe(largeDocument());
    expect(editor.can().undo()).toBe(false);
  });

  it('does nothing for a heading that is not there', () => {
    const { controller, editor } = loaded('# One\n');
    const before = editor.state;
    controller.goToHeading(3);
    expect(editor.state).toBe(before);
  });
});
