// The search's clock and eyes: it searches once typing (in the find field or
// in the document) pauses, and redraws the matches when the viewport leaves
// the stretch whose matches are drawn.
import type { EditorState, PluginView } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { trailingDebounce, type TrailingDebounce } from '../trailingDebounce';
import { revealPosition, scrollParent } from '../viewAnchor';
import { drawnWindowAround, searchNow, visibleRange } from './findCommands';
import { findKey, findState, type DrawnWindow } from './findState';

/** The pause after the last keystroke (in the find field or the document) before the document is searched. */
export const FIND_DELAY_MS = 150;

export class FindView implements PluginView {
  readonly #view: EditorView;
  readonly #search: TrailingDebounce;
  #scroller: HTMLElement | null | undefined;
  #frame = 0;
  readonly #onScroll = () => {
    if (this.#frame) return;
    this.#frame = requestAnimationFrame(() => {
      this.#frame = 0;
      this.#followViewport();
    });
  };

  constructor(view: EditorView) {
    this.#view = view;
    this.#search = trailingDebounce(() => this.#runSearch(), FIND_DELAY_MS);
  }

  update(view: EditorView, prevState: EditorState): void {
    const find = findState(view.state);
    const before = findState(prevState);
    if (!find.options) {
      if (before.options) this.#stop();
      return;
    }
    this.#listen();
    if (find.shown !== before.shown && find.current >= 0) revealPosition(view, find.matches[find.current].from);
    if (!find.stale) return;
    if (find.stale === 'drawing') {
      // Drawing changes no text: the matches are found again from the cache, before the next frame.
      this.#search.cancel();
      this.#onScrollSoon();
      return;
    }
    if (find.stale !== before.stale || view.state.doc !== prevState.doc || find.options !== before.options) this.#search.schedule();
  }

  destroy(): void {
    this.#stop();
  }

  #onScrollSoon(): void {
    if (this.#frame) cancelAnimationFrame(this.#frame);
    this.#frame = requestAnimationFrame(() => {
      this.#frame = 0;
      if (findState(this.#view.state).stale) this.#runSearch();
      else this.#followViewport();
    });
  }

  #runSearch(): void {
    const view = this.#view;
    if (view.isDestroyed || !findState(view.state).stale) return;
    const tr = searchNow(view.state, visibleRange(view));
    if (tr) view.dispatch(tr);
  }

  /** Redraws the matches when the visible part nears the edge of the drawn window. */
  #followViewport(): void {
    const view = this.#view;
    if (view.isDestroyed) return;
    const find = findState(view.state);
    // Stale matches would be drawn where the text has moved; the search coming will draw them.
    if (!find.options || find.stale || find.matches.length === 0) return;
    const visible = visibleRange(view);
    if (!visible || (find.window && within(visible, find.window))) return;
    const window = drawnWindowAround(visible);
    view.dispatch(view.state.tr.setMeta(findKey, { type: 'window', window }).setMeta('addToHistory', false));
  }

  #listen(): void {
    if (this.#scroller !== undefined) return;
    this.#scroller = scrollParent(this.#view.dom);
    (this.#scroller ?? window).addEventListener('scroll', this.#onScroll, { passive: true });
  }

  #stop(): void {
    this.#search.cancel();
    if (this.#frame) cancelAnimationFrame(this.#frame);
    this.#frame = 0;
    if (this.#scroller !== undefined) (this.#scroller ?? window).removeEventListener('scroll', this.#onScroll);
    this.#scroller = undefined;
  }
}

/** Whether the visible stretch, with half a screen more on each side, still lies inside the drawn one. */
function within(visible: DrawnWindow, drawn: DrawnWindow): boolean {
  const margin = Math.floor((visible.to - visible.from) / 2);
  return visible.from - margin >= drawn.from && visible.to + margin <= drawn.to;
}
