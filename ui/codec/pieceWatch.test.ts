import { afterEach, describe, expect, it, vi } from 'vitest';
import { PATHOLOGICAL_SLOWDOWN, PIECE_TIME_LIMIT_MS, PieceWatch, SUSPECT_TIME_LIMIT_MS, pieceTimeLimitMs } from './pieceWatch';

afterEach(() => vi.useRealTimers());

describe('pieceTimeLimitMs', () => {
  it.each([
    ['a first try, pace unknown', 2048, null, false, PIECE_TIME_LIMIT_MS],
    ['a suspect, pace unknown', 2048, null, true, SUSPECT_TIME_LIMIT_MS],
    ['a suspect on a fast machine keeps its floor', 2048, 2, true, SUSPECT_TIME_LIMIT_MS],
    ['a suspect on a machine slowed tenfold', 20_000, 40, true, PATHOLOGICAL_SLOWDOWN * 40 * 20],
  ])('%s', (_name, length, pace, suspect, expected) => {
    expect(pieceTimeLimitMs(length, pace, suspect)).toBe(expected);
  });
});

describe('PieceWatch', () => {
  function watch() {
    vi.useFakeTimers();
    // How long the page's thread was held, beyond the time the timers see pass.
    let held = 0;
    const overran: string[] = [];
    const pieceWatch = new PieceWatch(
      (piece) => overran.push(piece),
      () => false,
      () => 1000,
      () => Date.now() + held,
    );
    const pass = (ms: number, pageHeldFor = 0) => {
      held += pageHeldFor;
      vi.advanceTimersByTime(ms);
    };
    return { pieceWatch, overran, pass };
  }

  it('names the piece once its time passes without a word from the worker', () => {
    const { pieceWatch, overran, pass } = watch();
    pieceWatch.started([0, 10]);
    pass(999);
    expect(overran).toEqual([]);
    pass(1);
    expect(overran).toEqual(['0:10']);
  });

  it('a page busy past the moment gives the worker the chance to be heard first', () => {
    const { pieceWatch, overran, pass } = watch();
    pieceWatch.started([0, 10]);
    // The page's thread was held for five seconds: the timer runs that late.
    pass(1000, 5000);
    expect(overran).toEqual([]);
    pieceWatch.heard();
    pass(10_000);
    expect(overran).toEqual([]);

    pieceWatch.started([10, 20]);
    pass(1000, 5000);
    pass(1000);
    expect(overran).toEqual(['10:20']);
  });
});
