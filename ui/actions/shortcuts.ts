// Keys of the page's actions: Ctrl (or Command) held and Alt not (or, for
// the few that say so, Alt held and Ctrl not), the key compared in lower case. Some work everywhere, the others only outside
// text fields, where the editor's own document counts as outside.
import type { Action } from './action';

export interface Shortcut {
  /** The key, in lower case. */
  key: string;
  /** Whether Shift must be held (true), must not be (false), or does not matter ('any'). */
  shift: boolean | 'any';
  where: 'anywhere' | 'outside-fields';
  /** The modifier that must be held; Ctrl (or Command) when absent; 'none' for a key held alone (F3), Shift aside. */
  modifier?: 'ctrl' | 'alt' | 'none';
  /** As tooltips and menus show it. */
  label: string;
}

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

export function matchesShortcut(shortcut: Shortcut, event: KeyLike): boolean {
  const ctrl = event.ctrlKey || event.metaKey;
  const held = shortcut.modifier === 'none' ? !ctrl && !event.altKey : shortcut.modifier === 'alt' ? event.altKey && !ctrl : ctrl && !event.altKey;
  if (!held) return false;
  if (event.key.toLowerCase() !== shortcut.key) return false;
  if (shortcut.shift !== 'any' && shortcut.shift !== event.shiftKey) return false;
  return shortcut.where === 'anywhere' || !isInTextField(event.target);
}

/** The id of the first action whose key this is, or null. */
export function shortcutFor(event: KeyLike, actions: readonly Action[]): string | null {
  return actions.find((action) => action.shortcut && matchesShortcut(action.shortcut, event))?.id ?? null;
}
