// Moving through a menu's entries with the keyboard: disabled entries are
// passed over, and the ends wrap around.

export interface MenuEntryState {
  disabled?: boolean;
}

/** The first enabled entry, -1 when none is. */
export function firstEnabled(items: readonly MenuEntryState[]): number {
  return items.findIndex((item) => !item.disabled);
}

/** The last enabled entry, -1 when none is. */
export function lastEnabled(items: readonly MenuEntryState[]): number {
  for (let index = items.length - 1; index >= 0; index -= 1) if (!items[index].disabled) return index;
  return -1;
}

/** The next (`step` 1) or previous (-1) enabled entry from `active`, wrapping; `active` itself when no other is enabled. */
export function nextEnabled(items: readonly MenuEntryState[], active: number, step: 1 | -1): number {
  const count = items.length;
  for (let offset = 1; offset <= count; offset += 1) {
    const index = (((active + step * offset) % count) + count) % count;
    if (!items[index].disabled) return index;
  }
  return active;
}
