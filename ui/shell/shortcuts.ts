// Window-level shortcuts: Ctrl (or Command) without Alt. Ctrl+S works
// everywhere; the others only outside text fields, where the editor's own
// document counts as outside.

export type ShortcutAction = 'save' | 'save-as' | 'open' | 'new' | 'link' | 'focus-mode';

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
}

/** True when the target is an input, text area, list box or an editable region other than the editor. */
export function isInTextField(target: EventTarget | null): boolean {
  const element = target as Element | null;
  if (!element || typeof element.closest !== 'function') return false;
  if (element.closest('input, textarea, select, [role="listbox"]')) return true;
  const editable = element.closest('[contenteditable]:not([contenteditable="false"])');
  return editable !== null && !editable.classList.contains('qv-prose');
}

export function shortcutFor(event: KeyLike): ShortcutAction | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (key === 's') return event.shiftKey ? 'save-as' : 'save';
  if (isInTextField(event.target)) return null;
  switch (key) {
    case 'o':
      return 'open';
    case 'n':
      return 'new';
    case 'k':
      return 'link';
    case 'f':
      return event.shiftKey ? 'focus-mode' : null;
    default:
      return null;
  }
}

export interface ShortcutTargets {
  save(): unknown;
  saveAs(): unknown;
  openViaDialog(): unknown;
  newDocumentAfterConfirm(): unknown;
  openLinkDialog(): unknown;
  toggleFocusMode(): unknown;
}

/** Installs the key handler and the context-menu suppression; answers the removal. */
export function installWindowHandlers(win: Window, targets: ShortcutTargets): () => void {
  const onKey = (event: KeyboardEvent) => {
    const action = shortcutFor(event);
    if (!action) return;
    event.preventDefault();
    const run: Record<ShortcutAction, () => unknown> = {
      save: () => targets.save(),
      'save-as': () => targets.saveAs(),
      open: () => targets.openViaDialog(),
      new: () => targets.newDocumentAfterConfirm(),
      link: () => targets.openLinkDialog(),
      'focus-mode': () => targets.toggleFocusMode(),
    };
    void run[action]();
  };
  const onContextMenu = (event: MouseEvent) => {
    if (event.defaultPrevented) return;
    const target = event.target as Element | null;
    if (target?.closest?.('input, textarea')) return;
    event.preventDefault();
  };
  win.addEventListener('keydown', onKey);
  win.addEventListener('contextmenu', onContextMenu);
  return () => {
    win.removeEventListener('keydown', onKey);
    win.removeEventListener('contextmenu', onContextMenu);
  };
}
