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
