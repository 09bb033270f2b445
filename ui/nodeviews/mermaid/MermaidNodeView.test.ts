// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { flushSync } from 'svelte';
import type { Editor, JSONContent } from '@tiptap/core';
import { undoDepth } from '@tiptap/pm/history';
import { editorEnvironment } from '../../editor/environment';
import { createTestEditor } from '../../editor/testing/editorKit';
import type { DiagramPipeline, DiagramRendering, DiagramRequestOptions } from '../../render/diagramTypes';
import { SettingsStore } from '../../shell/SettingsStore.svelte';
import { mermaidNodeViews, mermaidView } from './MermaidNodeView';

/** A request the test settles by hand; a cancelled one simply never settles, as in the pipeline. */
interface HeldRequest {
  options: DiagramRequestOptions;
  cancelled: boolean;
  draw(svg: string): void;
  fail(failure: unknown): void;
}

/** A pipeline that only records the block view's requests. */
function heldPipeline() {
  const requests: HeldRequest[] = [];
  const unused = () => Promise.reject(new Error('the block view does not call this'));
  const pipeline: DiagramPipeline = {
    requestDiagramRender(options) {
      let resolve!: (rendering: DiagramRendering) => void;
      let reject!: (failure: unknown) => void;
      const promise = new Promise<DiagramRendering>((res, rej) => ((resolve = res), (reject = rej)));
      const held: HeldRequest = {
        options,
        cancelled: false,
        draw: (svg) => resolve({ svg, cached: false, source: 'webview' }),
        fail: (failure) => reject(failure),
      };
      requests.push(held);
      return { promise, cancel: () => void (held.cancelled = true) };
    },
    renderDiagram: unused,
    getRenderCacheSize: unused,
    clearRenderCache: unused,
    onRenderCacheChanged: unused,
    detectDiagramTools: unused,
  };
  return { pipeline, requests, latest: () => requests[requests.length - 1] };
}

function previewSettings(): SettingsStore {
  const stored = new Map<string, string>();
  return new SettingsStore({
    isDesktop: () => false,
    readFile: () => Promise.reject(new Error('no host')),
    writeFile: () => Promise.reject(new Error('no host')),
    getAppDirs: () => Promise.reject(new Error('no host')),
    storage: { getItem: (key) => stored.get(key) ?? null, setItem: (key, value) => void stored.set(key, value) },
    matchMedia: null,
    root: null,
    console: { warn: () => {}, error: () => {} },
  });
}

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

const FACES = ['mermaid-source', 'mermaid-loading', 'mermaid-error', 'mermaid-render', 'mermaid-empty'] as const;

// The DOM implementation has no pointer events; the card listens by the event's name.
const pointerDown = () => new MouseEvent('pointerdown', { bubbles: true, cancelable: true });

/** Lets the pipeline's settled promises reach the cards, then draws. */
async function settle(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
  flushSync();
}

/** An editor holding the given diagram blocks (each `[code, theme]`), drawn by the block view. */
function diagrams(blocks: [string, string | null][], settings = previewSettings()) {
  const held = heldPipeline();
  const doc: JSONContent = {
    type: 'doc',
    content: [
      ...blocks.map(([code, theme]) => ({ type: 'mermaid', attrs: { code, theme } })),
      { type: 'paragraph', content: [{ type: 'text', text: 'after' }] },
    ],
  };
  const env = editorEnvironment({ nodeViews: { mermaid: mermaidView({ diagrams: held.pipeline, settings }) } });
  const editor = createTestEditor(doc, [], env);
  made.push(editor);
  flushSync();
  const card = (index = 0) => editor.view.dom.querySelectorAll<HTMLElement>('[data-testid="mermaid-block"]')[index];
  const find = <E extends HTMLElement = HTMLElement>(testId: string, index = 0) =>
    card(index).querySelector<E>(`[data-testid="${testId}"]`);
  const face = (index = 0) => FACES.filter((id) => find(id, index) !== null);
  const press = (testId: string, index = 0) => {
    find(testId, index)!.click();
    flushSync();
  };
  const codeOf = (index = 0) => editor.state.doc.child(index).attrs.code as string;
  const type = (text: string, index = 0) => {
    const source = find<HTMLTextAreaElement>('mermaid-source', index)!;
    source.value = text;
    source.dispatchEvent(new Event('input', { bubbles: true }));
    flushSync();
  };
  const key = (key: string, init: KeyboardEventInit = {}, index = 0) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    find('mermaid-source', index)!.dispatchEvent(event);
    flushSync();
    return event;
  };
  const setCode = (code: string, index = 0) => {
    let pos = 0;
    for (let i = 0; i < index; i++) pos += editor.state.doc.child(i).nodeSize;
    editor.view.dispatch(editor.state.tr.setNodeAttribute(pos, 'code', code));
    flushSync();
  };
  return { editor, settings, ...held, card, find, face, press, codeOf, type, key, setCode };
}

describe('the card shows one face at a time', () => {
  const SVG = '<svg id="qvm-mermaid-1-x" viewBox="0 0 10 10"><g id="qvm-mermaid-1-x-node"></g></svg>';
  it.each([
    ['while the first drawing is on its way', () => {}, 'mermaid-loading', ''],
    ['once the drawing has come', (r: HeldRequest) => r.draw(SVG), 'mermaid-render', ''],
    [
      'with the pipeline’s message when drawing fails',
      (r: HeldRequest) => r.fail(new Error('Mermaid 语法错误（主题 default，代码指纹 0badf00d）：Parse error on line 1')),
      'mermaid-error',
      'Mermaid 语法错误（主题 default，代码指纹 0badf00d）：Parse error on line 1',
    ],
    ['with a failure that is only a value, as text', (r: HeldRequest) => r.fail('图表渲染失败：42'), 'mermaid-error', '图表渲染失败：42'],
    ['with the error’s name when its message is empty', (r: HeldRequest) => r.fail(new TypeError('')), 'mermaid-error', 'TypeError'],
    ['with a plain notice when the failure has no text at all', (r: HeldRequest) => r.fail(''), 'mermaid-error', '图表渲染失败'],
  ] as const)('%s', async (_name, outcome, expectedFace, message) => {
    const d = diagrams([['graph TD\n  A --> B', null]]);
    outcome(d.latest());
    await settle();
    expect(d.face()).toEqual([expectedFace]);
    expect(d.card().className).toBe('qv-diagram-card');
    expect(d.card().parentElement?.classList.contains('qv-mermaid-node')).toBe(true);
    if (expectedFace === 'mermaid-render') expect(d.find('mermaid-render')!.innerHTML).toBe(SVG);
    if (expectedFace === 'mermaid-error') {
      expect(d.find('mermaid-error')!.textContent).toBe(message);
      expect(d.find('mermaid-error-source')!.textContent).toBe('graph TD\n  A --> B');
    }
    expect(d.find('mermaid-edit')!.title).toBe('编辑源码');
    expect(d.find('mermaid-refresh')!.title).toBe('重新渲染（清掉旧结果后按当前源码重画）');
  });

  it('keeps the drawing during a refresh and replaces it by the error when the refresh fails', async () => {
    const d = diagrams([['graph LR\n  A --> B', null]]);
    d.latest().draw('<svg id="a"></svg>');
    await settle();
    d.press('mermaid-refresh');
    expect(d.requests).toHaveLength(2);
    expect(d.requests[1].options).toEqual({ ...d.requests[0].options, debounceMs: 400 });
    expect(d.face()).toEqual(['mermaid-render']);
    d.latest().fail(new Error('图表渲染超时'));
    await settle();
    expect(d.face()).toEqual(['mermaid-error']);
    // After a failure a new attempt shows the loading bar until it settles.
    d.press('mermaid-refresh');
    expect(d.face()).toEqual(['mermaid-loading']);
    d.latest().draw('<svg id="b"></svg>');
    await settle();
    expect(d.find('mermaid-render')!.innerHTML).toBe('<svg id="b"></svg>');
  });

  it('shows only the drawing of the later source when the earlier one finishes last', async () => {
    const d = diagrams([['graph TD\n  A --> B', null]]);
    d.setCode('graph TD\n  A --> C');
    d.setCode('graph TD\n  A --> D');
    const [first, second, third] = d.requests;
    expect([first.cancelled, second.cancelled, third.cancelled]).toEqual([true, true, false]);
    third.draw('<svg id="later"></svg>');
    await settle();
    second.draw('<svg id="earlier"></svg>');
    first.fail(new Error('too late'));
    await settle();
    expect(d.face()).toEqual(['mermaid-render']);
    expect(d.find('mermaid-render')!.innerHTML).toBe('<svg id="later"></svg>');
  });

  it('drops a drawing that arrives after the block has left the document', async () => {
    const d = diagrams([['graph TD\n  A --> B', null]]);
    const request = d.latest();
    d.editor.view.dispatch(d.editor.state.tr.delete(0, d.editor.state.doc.child(0).nodeSize));
    expect(request.cancelled).toBe(true);
    request.draw('<svg id="orphan"></svg>');
    await settle();
    expect(d.editor.view.dom.querySelector('#orphan')).toBeNull();
  });
});

describe('editing the source', () => {
  const CHANGED = 'graph TD\n  A --> Z';
  type Ending = (d: ReturnType<typeof diagrams>) => void;
  const endings: [string, Ending][] = [
    ['Escape', (d) => expect(d.key('Escape').defaultPrevented).toBe(true)],
    ['Ctrl+Enter', (d) => expect(d.key('Enter', { ctrlKey: true }).defaultPrevented).toBe(true)],
    ['Cmd+Enter', (d) => expect(d.key('Enter', { metaKey: true }).defaultPrevented).toBe(true)],
    ['leaving the text area', (d) => void (d.find('mermaid-source')!.dispatchEvent(new FocusEvent('blur')), flushSync())],
    ['the button 应用', (d) => d.press('mermaid-apply')],
  ];

  it.each(endings)('%s applies a changed draft as one undoable change of the source', async (_name, end) => {
    const d = diagrams([['graph TD\n  A --> B', 'forest']]);
    const drawn = d.card();
    const depth = undoDepth(d.editor.state);
    d.press('mermaid-edit');
    expect(d.face()).toEqual(['mermaid-source']);
    expect(d.card().querySelector('.qv-diagram-card__head')!.textContent).toContain('编辑中');
    expect(d.find('mermaid-edit')).toBeNull();
    d.type(CHANGED);
    // The draft is drawn in the background but not shown before editing ends.
    expect(d.latest().options.code).toBe(CHANGED);
    d.latest().draw('<svg id="draft"></svg>');
    await settle();
    expect(d.face()).toEqual(['mermaid-source']);
    end(d);
    await settle();
    expect(d.codeOf()).toBe(CHANGED);
    expect(d.editor.state.doc.child(0).attrs.theme).toBe('forest');
    expect(undoDepth(d.editor.state)).toBe(depth + 1);
    expect(d.face()).toEqual(['mermaid-render']);
    expect(d.find('mermaid-render')!.innerHTML).toBe('<svg id="draft"></svg>');
    // The view was updated, not rebuilt.
    expect(d.card()).toBe(drawn);
    d.editor.commands.undo();
    flushSync();
    expect(d.codeOf()).toBe('graph TD\n  A --> B');
  });

  it.each(endings)('%s with an unchanged draft writes nothing', (_name, end) => {
    const d = diagrams([['graph TD\n  A --> B', null]]);
    const doc = d.editor.state.doc;
    d.press('mermaid-edit');
    d.type('graph TD\n  A --> Q');
    d.type('graph TD\n  A --> B');
    end(d);
    expect(d.face()).toEqual(['mermaid-loading']);
    expect(d.editor.state.doc).toBe(doc);
    expect(undoDepth(d.editor.state)).toBe(0);
  });

  it('a plain Enter stays in the draft', () => {
    const d = diagrams([['graph TD', null]]);
    d.press('mermaid-edit');
    expect(d.key('Enter').defaultPrevented).toBe(false);
    expect(d.face()).toEqual(['mermaid-source']);
  });

  it('取消 on pointer press drops the draft, and the blur that follows applies nothing', () => {
    const d = diagrams([['graph TD\n  A --> B', null]]);
    d.press('mermaid-edit');
    const source = d.find<HTMLTextAreaElement>('mermaid-source')!;
    d.type(CHANGED);
    const press = pointerDown();
    d.find('mermaid-cancel')!.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    source.dispatchEvent(new FocusEvent('blur'));
    flushSync();
    expect(d.codeOf()).toBe('graph TD\n  A --> B');
    expect(d.face()).toEqual(['mermaid-loading']);
    expect(d.find('mermaid-edit')).not.toBeNull();
  });

  it('focuses the text area on the next turn after opening it', async () => {
    const d = diagrams([['graph TD', null]]);
    d.press('mermaid-edit');
    const source = d.find<HTMLTextAreaElement>('mermaid-source')!;
    expect(source.value).toBe('graph TD');
    expect(source.placeholder).toBe('graph TD\n  A[开始] --> B[结束]');
    expect(source.getAttribute('spellcheck')).toBe('false');
    await settle();
    expect(document.activeElement).toBe(source);
  });

  it('opens the editor of a blank block by itself, once; 取消 leaves the empty hint', async () => {
    const d = diagrams([[' \n', null]]);
    expect(d.face()).toEqual(['mermaid-source']);
    await settle();
    expect(document.activeElement).toBe(d.find('mermaid-source'));
    d.find('mermaid-cancel')!.dispatchEvent(pointerDown());
    flushSync();
    expect(d.face()).toEqual(['mermaid-empty']);
    expect(d.find('mermaid-empty')!.textContent).toBe('点上方「编辑源码」或粘贴 ```mermaid 代码块');
    expect(d.requests).toEqual([]);
    // Emptied again later, the card does not open a second time.
    d.setCode('graph TD');
    d.setCode('');
    expect(d.face()).toEqual(['mermaid-empty']);
  });

  it('opens the editor when a drawn block is emptied', () => {
    const d = diagrams([['graph TD', null]]);
    d.setCode('');
    expect(d.face()).toEqual(['mermaid-source']);
  });
});

describe('the theme and debounce of a request', () => {
  it('a block with its own theme keeps it; one without follows the settings; only redrawing waits for the debounce', async () => {
    const settings = previewSettings();
    await settings.update({ render: { debounceMs: 250 } });
    const d = diagrams(
      [
        ['graph TD', 'forest'],
        ['graph LR', null],
      ],
      settings,
    );
    expect(d.requests.map((r) => r.options)).toEqual([
      { code: 'graph TD', theme: 'forest', debounceMs: 0 },
      { code: 'graph LR', theme: 'default', debounceMs: 0 },
    ]);
    await settings.update({ render: { mermaidTheme: 'dark' } });
    flushSync();
    expect(d.requests.slice(2).map((r) => r.options)).toEqual([{ code: 'graph LR', theme: 'dark', debounceMs: 250 }]);
    expect(d.requests.map((r) => r.cancelled)).toEqual([false, true, false]);
  });
});

describe('the node view', () => {
  it.each([
    ['the text area', 'mermaid-source', true],
    ['a header button', 'mermaid-refresh', true],
    ['the header itself', 'head', false],
  ] as const)('a Backspace on %s, with the block selected, keeps the block: %s', (_name, where, kept) => {
    const d = diagrams([['graph TD', null]]);
    if (where === 'mermaid-source') d.press('mermaid-edit');
    d.editor.commands.setNodeSelection(0);
    const target = where === 'head' ? d.card().querySelector('.qv-diagram-card__head')! : d.find(where)!;
    target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true, cancelable: true }));
    expect(d.editor.state.doc.child(0).type.name).toBe(kept ? 'mermaid' : 'paragraph');
  });

  it('writes nothing when the block has gone before the draft is applied', () => {
    const d = diagrams([['graph TD', null]]);
    d.press('mermaid-edit');
    d.type('graph LR');
    const source = d.find('mermaid-source')!;
    d.editor.view.dispatch(d.editor.state.tr.delete(0, d.editor.state.doc.child(0).nodeSize));
    source.dispatchEvent(new FocusEvent('blur'));
    expect(d.editor.state.doc.childCount).toBe(1);
    expect(d.editor.state.doc.child(0).type.name).toBe('paragraph');
  });
});

describe('the page’s diagram views', () => {
  it.each([
    ['with a pipeline among the renderers', true],
    ['without one, as the node’s HTML form', false],
  ])('draw a card %s', (_name, withPipeline) => {
    const render = withPipeline ? { diagrams: heldPipeline().pipeline } : {};
    const editor = createTestEditor(
      { type: 'doc', content: [{ type: 'mermaid', attrs: { code: 'graph TD', theme: null } }] },
      [],
      editorEnvironment({ nodeViews: mermaidNodeViews(render, previewSettings()) }),
    );
    made.push(editor);
    flushSync();
    expect(editor.view.dom.querySelector('[data-testid="mermaid-block"]') !== null).toBe(withPipeline);
    expect(editor.view.dom.querySelector('.qv-mermaid-block pre')?.textContent).toBe(withPipeline ? undefined : 'graph TD');
  });
});
