// The keystroke → frame probe the window benchmarks install in the page: for
// every key pressed, the time until the frame after it has been drawn.
export const FRAME_PROBE = `
  window.__qvFrames = [];
  if (!window.__qvProbing) {
    window.__qvProbing = true;
    addEventListener('keydown', () => {
      const from = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__qvFrames.push(performance.now() - from), 0));
    }, { capture: true });
  }`;

/** The value below which `p` per cent of `xs` lie. */
export function percentile(xs, p) {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/** Types `count` characters 150 ms apart into the focused page; the keystroke → frame times. */
export async function typedFrames(driver, count) {
  await driver.executeScript(FRAME_PROBE);
  for (let i = 0; i < count; i += 1) {
    await driver.actions().sendKeys('x').perform();
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return driver.executeScript('return window.__qvFrames');
}
