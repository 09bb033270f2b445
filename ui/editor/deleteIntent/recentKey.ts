// The last Backspace or Delete press, so the guard can tell which side the
// user meant when a change alone does not say.
import type { DeleteDirection } from './deleteConflict';

/** How long a recorded press still explains a change. */
export const RECENT_KEY_MS = 800;

/** The direction a key press deletes in, or null for every other key. */
export function keyDirection(event: Pick<KeyboardEvent, 'key' | 'keyCode'>): DeleteDirection | null {
  if (event.key === 'Backspace' || event.keyCode === 8) return 'backspace';
  if (event.key === 'Delete' || event.keyCode === 46) return 'delete';
  return null;
}

export class RecentKey {
  #direction: DeleteDirection | null = null;
  #at = 0;
  readonly #now: () => number;

  constructor(now: () => number = Date.now) {
    this.#now = now;
  }

  /** Keeps a Backspace or Delete press; other keys leave the record as it is. */
  record(event: Pick<KeyboardEvent, 'key' | 'keyCode' | 'isComposing'>): void {
    if (event.isComposing) return;
    const direction = keyDirection(event);
    if (!direction) return;
    this.#direction = direction;
    this.#at = this.#now();
  }

  /** The recorded direction when it is recent; the record is gone afterwards either way. */
  take(): DeleteDirection | null {
    const direction = this.#direction;
    const fresh = direction !== null && this.#now() - this.#at <= RECENT_KEY_MS;
    this.#direction = null;
    return fresh ? direction : null;
  }
}
