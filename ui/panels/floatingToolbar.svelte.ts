// Where a floating toolbar stands, if anywhere. It follows the editor's
// selection, transactions and focus, any scroll in the window and resizing.
// When the editor loses focus it hides a moment later, so that a click on
// one of its buttons still lands; keyboard focus inside a floating toolbar
// keeps it shown.
import type { Editor } from '@tiptap/core';
import type { EditorView } from '@tiptap/pm/view';
import type { AnchorRect } from '../shell/placePopover';

export const BLUR_HIDE_MS = 150;

/** Marks a floating toolbar's element; focus inside one keeps toolbars shown. */
export const FLOATING_TOOLBAR_ATTRIBUTE = 'data-floating-toolbar';

export type Locate = (view: EditorView) => AnchorRect | null;

function focusInFloatingToolbar(): boolean {
  const active = typeof document === 'undefined' ? null : document.activeElement;
  return !!active?.closest?.(`[${FLOATING_TOOLBAR_ATTRIBUTE}]`);
}

export class FloatingToolbarTracker {
  /** The anchor to place the toolbar beside; null while it is hidden. */
  anchor = $state.raw<AnchorRect | null>(null);

  readonly #locate: Locate;
  readonly #win: Window | null;
  #editor: Editor | null = null;
  #hiddenByBlur = false;
  #hideTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(locate: Locate, win: Window | null = typeof window === 'undefined' ? null : window) {
    this.#locate = locate;
    this.#win = win;
  }

  /** Follows `editor` (none: hidden); answers the detachment. */
  attach(editor: Editor | null): () => void {
    this.#editor = editor;
    this.#hiddenByBlur = false;
    this.recompute();
    if (!editor) return () => {};
    const onFocus = () => {
      this.#hiddenByBlur = false;
      this.recompute();
    };
    editor.on('transaction', this.recompute);
    editor.on('focus', onFocus);
    editor.on('blur', this.recompute);
    this.#win?.addEventListener('scroll', this.recompute, true);
    this.#win?.addEventListener('resize', this.recompute);
    return () => {
      editor.off('transaction', this.recompute);
      editor.off('focus', onFocus);
      editor.off('blur', this.recompute);
      this.#win?.removeEventListener('scroll', this.recompute, true);
      this.#win?.removeEventListener('resize', this.recompute);
      this.#cancelHide();
      if (this.#editor === editor) {
        this.#editor = null;
        this.anchor = null;
      }
    };
  }

  /** Places the toolbar afresh; while the editor lacks focus, hiding follows shortly. */
  recompute = (): void => {
    this.#cancelHide();
    const editor = this.#editor;
    if (!editor || editor.isDestroyed) {
      this.anchor = null;
      return;
    }
    this.anchor = this.#hiddenByBlur ? null : this.#locate(editor.view);
    if (!this.#hasFocus(editor)) this.#hideTimer = setTimeout(this.#hideIfUnfocused, BLUR_HIDE_MS);
  };

  #hideIfUnfocused = (): void => {
    this.#hideTimer = null;
    const editor = this.#editor;
    if (editor && this.#hasFocus(editor)) return;
    this.#hiddenByBlur = true;
    this.anchor = null;
  };

  #hasFocus(editor: Editor): boolean {
    return editor.view.hasFocus() || focusInFloatingToolbar();
  }

  #cancelHide(): void {
    if (this.#hideTimer) clearTimeout(this.#hideTimer);
    this.#hideTimer = null;
  }
}

/** The shown floating toolbars, in the page's order. */
function shownToolbars(doc: Document): HTMLElement[] {
  return [...doc.querySelectorAll<HTMLElement>(`[${FLOATING_TOOLBAR_ATTRIBUTE}]`)];
}

function firstEnabledButton(toolbar: HTMLElement): HTMLButtonElement | null {
  return toolbar.querySelector<HTMLButtonElement>('button:not(:disabled)');
}

/** Keyboard access to the floating toolbars: whether one is shown, and moving focus into the next. */
export function floatingToolbarFocus(doc: () => Document | null) {
  return {
    isShown: () => {
      const page = doc();
      return !!page && shownToolbars(page).length > 0;
    },
    /** Focuses the first button of the toolbar after the one holding focus (the first when none does). */
    focusNext: (): boolean => {
      const page = doc();
      if (!page) return false;
      const toolbars = shownToolbars(page);
      if (toolbars.length === 0) return false;
      const current = toolbars.findIndex((toolbar) => toolbar.contains(page.activeElement));
      for (let step = 1; step <= toolbars.length; step++) {
        const button = firstEnabledButton(toolbars[(current + step + toolbars.length) % toolbars.length]);
        if (button) {
          button.focus();
          return true;
        }
      }
      return false;
    },
  };
}

/**
 * Moves focus among a toolbar's enabled buttons for an arrow, Home or End
 * key; answers whether the key was one of those.
 */
export function moveToolbarFocus(toolbar: HTMLElement, key: string): boolean {
  const buttons = [...toolbar.querySelectorAll<HTMLButtonElement>('button:not(:disabled)')];
  if (buttons.length === 0) return false;
  const current = buttons.findIndex((button) => button === toolbar.ownerDocument.activeElement);
  const target = nextToolbarIndex(key, current, buttons.length);
  if (target === null) return false;
  buttons[target].focus();
  return true;
}

/** The index an arrow, Home or End key moves to among `count` buttons, wrapping around; null for other keys. */
export function nextToolbarIndex(key: string, current: number, count: number): number | null {
  switch (key) {
    case 'ArrowRight':
    case 'ArrowDown':
      return (current + 1) % count;
    case 'ArrowLeft':
    case 'ArrowUp':
      return current <= 0 ? count - 1 : current - 1;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

/**
 * Gives a Ctrl (or Command) key pressed inside a floating toolbar to the
 * editor's own keys, so Ctrl+B marks the selection from the bubble as from
 * the text; answers whether the editor took it.
 */
export function forwardKeyToEditor(editor: Editor | null, event: KeyboardEvent): boolean {
  if (!editor || editor.isDestroyed || !(event.ctrlKey || event.metaKey)) return false;
  const { view } = editor;
  const handled = view.someProp('handleKeyDown', (handler) => handler(view, event)) ?? false;
  if (handled) event.preventDefault();
  return handled;
}
