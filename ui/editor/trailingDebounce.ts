/** A call that waits for a pause; `flush` runs a waiting call now, `cancel` drops it. */
export interface TrailingDebounce {
  schedule(): void;
  flush(): void;
  cancel(): void;
  readonly waiting: boolean;
}

/** Runs `action` once `delayMs` have passed without another `schedule`. */
export function trailingDebounce(action: () => void, delayMs: number): TrailingDebounce {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const clear = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    schedule() {
      clear();
      timer = setTimeout(() => {
        timer = null;
        action();
      }, delayMs);
    },
    flush() {
      if (timer === null) return;
      clear();
      action();
    },
    cancel: clear,
    get waiting() {
      return timer !== null;
    },
  };
}
