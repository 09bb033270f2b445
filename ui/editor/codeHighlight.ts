// Syntax colours for code blocks, drawn as decorations that never change the
// document. Colours are kept with the blocks they were made for and mapped
// through every change, so a keystroke costs no colouring; a pass after a
// short pause colours what changed, the blocks nearest the viewport first,
// with the tokenising done off the page's thread.
import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { renderServices, type CodeColourer, type CodeTheme, type TokenRange } from '../render';
import { drawnCodeBlocks, type CodeBlockAt } from './codeBlocks';
import { DRAWING_META } from './deferredBlocks';
import { scrollParent } from './viewAnchor';

/** The colours, and whether the last change only drew or read blocks in (no edit). */
interface ColourState {
  decorations: DecorationSet;
  drawing: boolean;
}

export const codeHighlightKey = new PluginKey<ColourState>('qvCodeHighlight');

/** How long typing must pause before a pass colours what changed. */
export const COLOUR_PAUSE_MS = 120;
/** Longer blocks are never coloured. */
export const LONGEST_COLOURED_BLOCK = 20_000;
/** How often a long pass shows what it has coloured so far. */
const SHOW_EVERY_MS = 40;

export const COLOUR_FAILURE = '代码高亮失败：';

export interface CodeHighlightOptions {
  /** Pins the colours to one theme; absent, they follow the page theme. */
  codeTheme?: CodeTheme;
  colours: CodeColourer;
}

/** Which node and theme a block's colours were made for; kept on a node decoration over the block. */
interface ColourMark {
  node: PMNode;
  theme: CodeTheme;
}

interface ColouredBlock extends CodeBlockAt {
  mark: ColourMark;
  ranges: readonly TokenRange[];
}

/** The metadata of a refresh transaction. */
export interface ColourRefresh {
  refreshed: true;
  blocks: ColouredBlock[];
}

const MARK = 'qvColoured';

/** The pinned theme, else the page's (`data-theme` on the root), else the system's. */
export function resolveCodeTheme(pinned?: CodeTheme): CodeTheme {
  if (pinned) return pinned;
  const attribute = typeof document === 'undefined' ? null : document.documentElement.getAttribute('data-theme');
  if (attribute === 'light' || attribute === 'dark') return attribute;
  if (typeof matchMedia === 'function') return matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  return 'light';
}

function blockEnd(block: CodeBlockAt): number {
  return block.pos + block.node.nodeSize;
}

/** The decorations that belong to this block alone. */
function decorationsOf(set: DecorationSet, block: CodeBlockAt): Decoration[] {
  const end = blockEnd(block);
  return set.find(block.pos, end).filter((decoration) => decoration.from >= block.pos && decoration.to <= end);
}

function isCurrent(set: DecorationSet, block: CodeBlockAt, theme: CodeTheme): boolean {
  const end = blockEnd(block);
  const mark = set
    .find(block.pos, end, (spec) => spec[MARK] !== undefined)
    .find((decoration) => decoration.from === block.pos && decoration.to === end)?.spec[MARK] as ColourMark | undefined;
  return mark !== undefined && mark.node === block.node && mark.theme === theme;
}

function decorationsFor(block: ColouredBlock): Decoration[] {
  const start = block.pos + 1;
  const size = block.node.content.size;
  const decorations = [Decoration.node(block.pos, blockEnd(block), {}, { [MARK]: block.mark })];
  for (const { from, to, style } of block.ranges) {
    if (to <= from || to > size) continue;
    decorations.push(Decoration.inline(start + from, start + to, { class: 'shiki-token', style }));
  }
  return decorations;
}

function applyRefresh(set: DecorationSet, tr: Transaction, blocks: readonly ColouredBlock[]): DecorationSet {
  const stale: Decoration[] = [];
  const fresh: Decoration[] = [];
  for (const block of blocks) {
    if (tr.doc.nodeAt(block.pos) !== block.node) continue;
    stale.push(...decorationsOf(set, block));
    fresh.push(...decorationsFor(block));
  }
  return set.remove(stale).add(tr.doc, fresh);
}

/** Code a pass sends to the colourer; other blocks get no colours. */
function colourable(node: PMNode): boolean {
  const language = String(node.attrs.language ?? '').trim();
  return language !== '' && node.textContent !== '' && node.textContent.length <= LONGEST_COLOURED_BLOCK;
}

/** The document position at the middle of the viewport, else the cursor's. */
function viewportPosition(view: EditorView): number {
  try {
    const scroller = scrollParent(view.dom);
    const port = scroller?.getBoundingClientRect() ?? { top: 0, height: window.innerHeight };
    const box = view.dom.getBoundingClientRect();
    const top = Math.min(Math.max(port.top + port.height / 2, box.top + 1), box.bottom - 1);
    const found = view.posAtCoords({ left: box.left + 1, top });
    if (found) return found.pos;
  } catch {
    // No layout here (a test DOM): fall back to the cursor.
  }
  return view.state.selection.head;
}

function nearestFirst(blocks: CodeBlockAt[], position: number): CodeBlockAt[] {
  const distance = (block: CodeBlockAt) => (position < block.pos ? block.pos - position : Math.max(0, position - blockEnd(block)));
  return blocks.sort((a, b) => distance(a) - distance(b));
}

/**
 * Schedules and runs colouring passes for one editor view. An edit starts the
 * pause again and ends the pass under way; blocks drawn or read in (a large
 * file arriving, a scroll) only ask for a pass after the current one, so a
 * file that keeps arriving for seconds is coloured meanwhile.
 */
class ColourPasses {
  #pass = 0;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #running = false;
  #again = false;
  #observer: MutationObserver | null = null;

  constructor(
    private readonly view: EditorView,
    private readonly options: CodeHighlightOptions,
  ) {
    this.schedule();
    if (typeof MutationObserver !== 'undefined' && typeof document !== 'undefined') {
      this.#observer = new MutationObserver(() => this.schedule());
      this.#observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    }
  }

  update(view: EditorView, previous: { doc: PMNode }): void {
    if (view.state.doc === previous.doc) return;
    if (!codeHighlightKey.getState(view.state)!.drawing) this.schedule();
    else if (this.#running) this.#again = true;
    else if (this.#timer === null) this.#start(this.#pass);
  }

  destroy(): void {
    this.#pass++;
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#observer?.disconnect();
  }

  schedule(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#start(++this.#pass);
  }

  #start(pass: number): void {
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#running = true;
      void this.#run(pass).finally(() => {
        this.#running = false;
        if (this.#again && pass === this.#pass) this.#start(pass);
        this.#again = false;
      });
    }, COLOUR_PAUSE_MS);
  }

  async #run(pass: number): Promise<void> {
    const theme = resolveCodeTheme(this.options.codeTheme);
    const { doc } = this.view.state;
    const { decorations } = codeHighlightKey.getState(this.view.state)!;
    const work = drawnCodeBlocks(doc).filter((block) => !isCurrent(decorations, block, theme));
    if (work.length === 0) return;
    let coloured: ColouredBlock[] = [];
    let shownAt = performance.now();
    for (const block of nearestFirst(work, viewportPosition(this.view))) {
      const ranges = this.#cachedRanges(block, theme) ?? (await this.#rangesFromColourer(block, theme));
      // An edit starts a new pass, which redoes whatever is left, from the cache where it can.
      if (pass !== this.#pass) return;
      if (ranges !== null) coloured.push({ ...block, mark: { node: block.node, theme }, ranges });
      if (performance.now() - shownAt >= SHOW_EVERY_MS) {
        this.#show(coloured, doc);
        coloured = [];
        shownAt = performance.now();
      }
    }
    this.#show(coloured, doc);
  }

  #cachedRanges({ node }: CodeBlockAt, theme: CodeTheme): readonly TokenRange[] | undefined {
    if (!colourable(node)) return [];
    return this.options.colours.cached(theme, String(node.attrs.language), node.textContent);
  }

  async #rangesFromColourer({ node }: CodeBlockAt, theme: CodeTheme): Promise<readonly TokenRange[] | null> {
    try {
      return (await this.options.colours.colour(theme, String(node.attrs.language), node.textContent)) ?? [];
    } catch (failure) {
      console.warn(COLOUR_FAILURE, failure);
      return null;
    }
  }

  /** Shows colours made for blocks of `doc`; blocks drawn or read in since have moved, so they are found again. */
  #show(blocks: ColouredBlock[], doc: PMNode): void {
    if (blocks.length === 0 || this.view.isDestroyed) return;
    if (this.view.state.doc !== doc) blocks = relocated(blocks, this.view.state.doc);
    const refresh: ColourRefresh = { refreshed: true, blocks };
    this.view.dispatch(this.view.state.tr.setMeta(codeHighlightKey, refresh).setMeta('addToHistory', false));
  }
}

/** The blocks at their places in `doc`; the ones no longer drawn are left out. */
function relocated(blocks: readonly ColouredBlock[], doc: PMNode): ColouredBlock[] {
  const positions = new Map(drawnCodeBlocks(doc).map(({ node, pos }) => [node, pos]));
  return blocks.flatMap((block) => {
    const pos = positions.get(block.node);
    return pos === undefined ? [] : [{ ...block, pos }];
  });
}

export const CodeHighlight = Extension.create<CodeHighlightOptions>({
  name: 'codeHighlight',

  addOptions() {
    return { codeTheme: undefined, colours: renderServices.codeColours };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    return [
      new Plugin<ColourState>({
        key: codeHighlightKey,
        state: {
          init: () => ({ decorations: DecorationSet.empty, drawing: false }),
          apply(tr, { decorations, drawing }) {
            const mapped = tr.docChanged ? decorations.map(tr.mapping, tr.doc) : decorations;
            const refresh = tr.getMeta(codeHighlightKey) as ColourRefresh | undefined;
            return {
              decorations: refresh?.refreshed ? applyRefresh(mapped, tr, refresh.blocks) : mapped,
              drawing: tr.docChanged ? tr.getMeta(DRAWING_META) === true : drawing,
            };
          },
        },
        props: {
          decorations: (state) => codeHighlightKey.getState(state)?.decorations,
        },
        view: (view) => new ColourPasses(view, options),
      }),
    ];
  },
});
